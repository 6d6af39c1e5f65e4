// Where a signature's dictionary lies in its file. A signature vouches for
// its own dictionary (its byte range, its name, its reason) only when that
// dictionary is the object readers find inside the bytes it signs, and the
// bytes it leaves out are exactly its value: a dictionary found elsewhere,
// or a gap wider than the value, lets bytes change that nobody signed.
#pragma once

#include <cstdint>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "tools/pdfhost/byte_range.h"

namespace pdfhost {

struct SignaturePlace {
    bool sound = false;
    std::string why;    // when not sound
    std::string value;  // the gap's hexadecimal string, decoded
};

// `signature` as `pdf` reads the file open as `fd` (`fileSize` bytes);
// `range` its byte range, already checked against the file's size.
SignaturePlace ReadSignaturePlace(QPDF& pdf, QPDFObjectHandle signature, int fd, int64_t fileSize,
                                  const ByteRange& range);

}  // namespace pdfhost
