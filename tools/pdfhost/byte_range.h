// A signature's /ByteRange: the two pieces of the file its digest covers,
// read from whatever the file claims and checked against the file's size
// before anything is read through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

namespace pdfhost {

struct ByteRange {
    int64_t start1 = 0;
    int64_t length1 = 0;
    int64_t start2 = 0;
    int64_t length2 = 0;

    int64_t End() const { return start2 + length2; }
    // The gap between the pieces: where the signature's value lies.
    int64_t GapStart() const { return start1 + length1; }
};

// Four non-negative integers, the first piece before the second, both inside
// a file of `fileSize` bytes; otherwise nothing, with the reason in *why.
// No sum of the claimed numbers can overflow.
std::optional<ByteRange> ReadByteRange(QPDFObjectHandle array, int64_t fileSize, std::string* why);

// Same checks on numbers already read.
std::optional<ByteRange> CheckByteRange(const int64_t numbers[4], int64_t fileSize, std::string* why);

}  // namespace pdfhost
