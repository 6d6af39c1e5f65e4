// SHA-256 for code that checks what it reads (the controls' type libraries)
// in programs that need nothing else of the cryptographic library: the
// library is opened the first time a digest is asked for, so a program that
// never asks, or asks only after its window is up, does not load and
// relocate it at start.
#pragma once

#include <string>
#include <string_view>

namespace orvo::crypto {

// The SHA-256 of `data` in lower-case hex. False, with *error naming the
// library, when the library cannot be loaded or the digest fails.
bool Sha256Hex(std::string_view data, std::string* hex, std::string* error);

}  // namespace orvo::crypto
