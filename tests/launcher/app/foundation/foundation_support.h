// Shared pieces of the foundation tests: the cipher pair the whole suite runs
// with (set as a site setting before the first cipher call), hex helpers and
// the openssl command-line tool as an independent oracle.
#pragma once

#include <string>
#include <vector>

#include "platform/helpers/text.h"
#include "support/test_env.h"

namespace foundation_test {

// 16 and 8 printable characters, installed under HKLM\Software\Orvo\Security.
extern const char kTestKey[];
extern const char kTestIv[];

using orvo::text::Hex;
std::string Unhex(const std::string& hex);

// openssl enc -bf-cbc with the given key/IV (text), plus any extra arguments,
// input on stdin. Returns false when the tool fails.
bool OpensslBlowfish(const std::string& key, const std::string& iv, const std::vector<std::string>& extra,
                     const std::string& input, std::string* output);

}  // namespace foundation_test
