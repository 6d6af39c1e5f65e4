// The sample client's own reader of a launch token file, written from the
// file's format rather than taken from kelvor, so that a fault in kelvor's
// writer shows up in the runs that start this client instead of cancelling
// itself out.
//
// The file is "tkn.<N>" in the folder tmp of the per-user data folder
// (<profile>/orvo/). Its whole body is the program-wide cipher's raw
// ciphertext of the entries, each written as key, 0x1C, value, 0x1E. A
// token is accepted only when its "createdby" is this user's login name
// (letter case aside) and its "created" lies within 60 seconds of now.
#pragma once

#include <ctime>
#include <map>
#include <string>

namespace sampleclient {

struct TokenRead {
    bool valid = false;
    std::string error;  // why it was refused ("" when valid)
    std::map<std::string, std::string> entries;
};

// The token file of number `id`.
std::string TokenPath(const std::string& id);

// The entries of a token text: pieces split at 0x1E, each split at 0x1C
// into key and value (a missing value is empty, further fields are
// ignored); an empty key is dropped; a later key replaces an earlier one.
std::map<std::string, std::string> ParseTokenText(const std::string& text);

// Reads and checks token `id` at time `now`.
TokenRead ReadToken(const std::string& id, std::time_t now);

}  // namespace sampleclient
