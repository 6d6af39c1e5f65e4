// PDF text strings (a field's name, for one) as the control layer's UTF-8
// text: UTF-16BE after its byte-order mark, UTF-8 after its own mark, and
// PDFDocEncoding otherwise. What cannot be decoded becomes U+FFFD.
#pragma once

#include <string>

namespace penvoss {

std::string PdfTextToUtf8(const std::string& bytes);

}  // namespace penvoss
