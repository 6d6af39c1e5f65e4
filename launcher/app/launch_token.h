// The launch token file: a short-lived, encrypted set of text entries that
// hands a login to a process started right after it. Accepted for 60 seconds,
// by the same user only.
#pragma once

#include <map>
#include <string>
#include <vector>

class LaunchToken {
public:
    LaunchToken();

    void Reset();
    void SetValue(const std::string& key, const std::string& value);
    // An absent key yields "" (and is added with an empty value).
    std::string GetValue(const std::string& key);
    bool HasValue(const std::string& key) const;

    // key 0x1C value 0x1E for each entry.
    std::string ToText() const;

    // The token number as text, or "" on failure (GetErrorText says why).
    std::string Save();
    bool Load(const std::string& id);
    bool Parse(const std::string& text);
    void Delete();

    const std::string& GetErrorText() const { return errorText_; }
    bool IsValid() const { return valid_; }
    const std::string& GetId() const { return id_; }
    const std::map<std::string, std::string>& GetEntries() const { return entries_; }

private:
    std::string errorText_;
    bool valid_ = false;
    std::string id_ = "0";
    std::map<std::string, std::string> entries_;
};

void DeleteTokenFile(const std::string& id);
void SweepTokenFolder();

std::string GetLoginName();
// The per-user data folder ("USERPROFILE"/orvo/ when that names a folder,
// else the home folder + orvo/) and its tmp/ folder; both end in "/".
std::string GetDataFolder();
std::string GetTokenFolder();
