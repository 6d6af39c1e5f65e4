/*
 * Finds token file `id`, reads it whole, decrypts it and splits the plain text into entries. The
 * token is then accepted only when "created" is a positive time within 60 seconds of `now` and
 * "createdby" matches the login name regardless of letter case. Each refusal sets `error`, and
 * entries stay filled when a check after decryption fails.
 */
#include "token_reader.h"

#include <strings.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/shared/cipher.h"
#include "platform/winapi/identity.h"
#include "platform/helpers/paths.h"

namespace sampleclient {

namespace {

constexpr char kFieldEnd = '\x1c';
constexpr char kEntryEnd = '\x1e';
constexpr long long kFreshSeconds = 60;

// Leading decimal digits; anything else reads as 0.
long long LeadingNumber(const std::string& text) {
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > 1000000000000LL) break;
    }
    return value;
}

}  // namespace

// `id` is joined unchecked; main passes only digit strings.
std::string TokenPath(const std::string& id) {
    return orvo::paths::ProfileFolder() + "/orvo/tmp/tkn." + id;
}

std::map<std::string, std::string> ParseTokenText(const std::string& text) {
    std::map<std::string, std::string> entries;
    size_t start = 0;
    // Example: "a\x1c1\x1eb\x1c2\x1e" gives {a:1, b:2}; the final 0x1E adds no empty piece.
    while (start < text.size()) {
        size_t end = text.find(kEntryEnd, start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        start = end + 1;
        const size_t split = piece.find(kFieldEnd);
        const std::string key = piece.substr(0, split);
        if (key.empty()) continue;
        std::string value;
        if (split != std::string::npos) {
            const size_t next = piece.find(kFieldEnd, split + 1);
            // The value ends at a second 0x1C, if there is one.
            value = piece.substr(split + 1, next == std::string::npos ? std::string::npos : next - split - 1);
        }
        entries[key] = value;
    }
    return entries;
}

TokenRead ReadToken(const std::string& id, std::time_t now) {
    TokenRead read;
    std::ifstream in(TokenPath(id), std::ios::binary);
    if (!in) {
        read.error = "no token file";
        return read;
    }
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string plain;
    if (!ConfigDecryptBytes(body, &plain)) {
        read.error = "the token does not decrypt";
        return read;
    }
    read.entries = ParseTokenText(plain);
    // A missing "created" reads as "", hence 0, and is refused.
    const long long created = LeadingNumber(read.entries["created"]);
    if (created <= 0) {
        read.error = "no time of creation";
    } else if (strcasecmp(read.entries["createdby"].c_str(), orvo::identity::LoginName().c_str()) != 0) {
        read.error = "made for another user";
    } else if (std::llabs(static_cast<long long>(now) - created) > kFreshSeconds) {
        read.error = "too old";
    } else {
        read.valid = true;
    }
    return read;
}

}  // namespace sampleclient
