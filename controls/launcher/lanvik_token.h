// The control's own launch token record: it writes the launch token file
// that kelvor reads (key 0x1C value 0x1E per entry, Blowfish-CBC with the
// program-wide key, "tkn.N" in the token folder of the user's profile).
#pragma once

#include <string>
#include <vector>

namespace lanvik {

class LaunchToken {
public:
    // Empty entries, then "created" (now, seconds since 1970) and
    // "createdby" (the login name).
    LaunchToken();

    void SetValue(const std::string& key, const std::string& value);
    // The entries in the table's own order, which carries no meaning.
    std::string ToText() const;

    // Writes the next free "tkn.N"; returns N as text, or "" with the
    // reason in ErrorText().
    std::string Save();

    const std::string& ErrorText() const { return errorText_; }
    bool IsValid() const { return valid_; }
    const std::string& Id() const { return id_; }
    size_t Size() const;

private:
    static constexpr size_t kBuckets = 17;
    struct Entry {
        std::string key;
        std::string value;
    };
    std::vector<Entry> buckets_[kBuckets];  // newest entry first in each bucket

    std::string errorText_;
    bool valid_ = false;
    std::string id_ = "0";
};

// The profile's "orvo/tmp/" folder, created (0750) when missing; ends in "/".
std::string GetTokenFolder();
std::string GetLoginName();

}  // namespace lanvik
