// The pad's default key (the key a captured signature is sealed under until
// the document's digest re-keys it), and the document key.
#pragma once

#include <cstdint>
#include <string>

namespace penvoss {

// 16 characters; a site may replace it with the setting "PadDefaultKey"
// under HKLM\Software\Orvo\Security (same length, printable ASCII).
std::string PadDefaultKey();

// The 20-byte digest as 40 uppercase hexadecimal characters.
std::string DocumentKey(const uint8_t* digest);

// Pairs of characters, letters in either case, into `out` (at most
// `capacity` bytes); stops at the first pair that is not hexadecimal.
// Returns the bytes written.
size_t HexDecode(const std::string& text, uint8_t* out, size_t capacity);

}  // namespace penvoss
