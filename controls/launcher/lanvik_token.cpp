/*
 * Builds a launch token as a 17-bucket hash table of key and value entries. It flattens the table
 * into separator-delimited text, encrypts it with LanvikCiphers::EncryptToken and publishes it as
 * a numbered file in the profile's token folder. Save records the outcome in valid_, id_ and
 * errorText_, which callers read after it returns.
 */
#include "controls/launcher/lanvik_token.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "controls/launcher/lanvik_ciphers.h"
#include "platform/winapi/identity.h"
#include "platform/helpers/paths.h"
#include "platform/shared/token_file.h"

namespace lanvik {

namespace {

constexpr size_t kMaxErrorText = 255;

size_t Hash(const std::string& key) {
    size_t hash = 0;
    // Each byte computes hash * 33 + c, with unsigned wraparound; "ab" gives 97, then 97 * 33 + 98
    // = 3299, and 3299 % 17 puts it in bucket 1.
    for (unsigned char c : key) hash = (hash << 5) + hash + c;
    return hash;
}

// The system error text is capped at 255 characters.
std::string ErrorMessage(int error) { return std::string(std::strerror(error)).substr(0, kMaxErrorText); }

}  // namespace

LaunchToken::LaunchToken() {
    // The time is stored as decimal seconds.
    SetValue("created", std::to_string(static_cast<long long>(std::time(nullptr))));
    SetValue("createdby", GetLoginName());
}

void LaunchToken::SetValue(const std::string& key, const std::string& value) {
    // An existing key is overwritten in place; a new key goes to the front of its bucket.
    std::vector<Entry>& bucket = buckets_[Hash(key) % kBuckets];
    for (Entry& entry : bucket) {
        if (entry.key == key) {
            entry.value = value;
            return;
        }
    }
    bucket.insert(bucket.begin(), Entry{key, value});
}

size_t LaunchToken::Size() const {
    size_t count = 0;
    for (const auto& bucket : buckets_) count += bucket.size();
    return count;
}

std::string LaunchToken::ToText() const {
    std::string text;
    for (const auto& bucket : buckets_) {
        for (const Entry& entry : bucket) {
            text += entry.key;
            text += '\x1C';
            text += entry.value;
            text += '\x1E';
        }
    }
    return text;
}

std::string LaunchToken::Save() {
    // valid_ is cleared first, so any failure leaves the token invalid even after an earlier
    // successful save.
    valid_ = false;
    const std::string text = ToText();
    const std::string folder = GetTokenFolder();
    std::string cipher;
    if (!LanvikCiphers::EncryptToken(text, &cipher)) {
        // An empty token file would only fail in kelvor as an invalid token.
        errorText_ = "Could not create token";
        return std::string();
    }
    const orvo::tokens::PublishResult published = orvo::tokens::PublishTokenFile(folder, cipher);
    if (!published.ok()) {
        // Only a failure at the write stage reports the system error text; other stages get the
        // generic message.
        errorText_ = published.stage == orvo::tokens::PublishResult::Stage::Write ? ErrorMessage(published.error)
                                                                                   : "Could not create token";
        return std::string();
    }
    id_ = published.id;
    valid_ = true;
    return id_;
}

std::string GetTokenFolder() {
    const std::string profile = orvo::paths::ProfileFolder();
    // Each level is created in turn with its result ignored, so folders that already exist are
    // fine.
    mkdir(profile.c_str(), 0750);
    mkdir((profile + "/orvo").c_str(), 0750);
    mkdir((profile + "/orvo/tmp").c_str(), 0750);
    return profile + "/orvo/tmp/";
}

std::string GetLoginName() { return orvo::identity::LoginName(); }

}  // namespace lanvik
