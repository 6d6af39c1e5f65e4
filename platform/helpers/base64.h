// Standard Base64 (RFC 4648 alphabet, "=" padding), written and read
// without the crypto library's filter, whose line-based reader gives up on
// a line longer than its buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvo::base64 {

// One line when lineWidth is 0; otherwise a line break after every
// lineWidth characters, none at the end.
std::string Encode(std::string_view bytes, size_t lineWidth = 0);

// Decodes `text`; line breaks, carriage returns, blanks and tabs are passed
// over wherever they stand. Decoding ends at the first "=" (the padding)
// or at the first character outside the alphabet. Returns the number of
// bytes decoded, 0 when nothing valid was found; `bytes` holds them.
int Decode(std::string_view text, std::string* bytes);

}  // namespace orvo::base64
