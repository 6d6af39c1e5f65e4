// Launch token files: "tkn.N" in the tmp folder of the per-user data folder,
// the whole file the ciphertext of "key 0x1C value 0x1E" entries.
#include "launcher/app/launch_token.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>
#include <strings.h>

#include "platform/shared/cipher.h"
#include "platform/helpers/files.h"
#include "platform/winapi/identity.h"
#include "platform/helpers/paths.h"
#include "platform/shared/token_file.h"

namespace {

constexpr char kKeySeparator = 0x1C;
constexpr char kEntrySeparator = 0x1E;
constexpr long long kFreshSeconds = 60;

// A token id names one file of the token folder and never leads out of it.
bool IsUsableId(const std::string& id) {
    // A NUL is refused because the path is handed on as a C string, where it would end the name
    // early.
    return !id.empty() && id.find('/') == std::string::npos && id.find('\0') == std::string::npos;
}

std::string TokenPath(const std::string& id) { return GetTokenFolder() + "tkn." + id; }

}  // namespace

LaunchToken::LaunchToken() { Reset(); }

void LaunchToken::Reset() {
    errorText_.clear();
    valid_ = false;
    id_ = "0";
    entries_.clear();
    // A fresh token is stamped with the current time and login name, the two entries Load checks
    // later.
    entries_["created"] = std::to_string(static_cast<long long>(std::time(nullptr)));
    entries_["createdby"] = GetLoginName();
}

void LaunchToken::SetValue(const std::string& key, const std::string& value) { entries_[key] = value; }

std::string LaunchToken::GetValue(const std::string& key) { return entries_[key]; }

bool LaunchToken::HasValue(const std::string& key) const { return entries_.count(key) != 0; }

std::string LaunchToken::ToText() const {
    std::string text;
    for (const auto& [key, value] : entries_) {
        text += key;
        // Entries come out in the map's key order: {"a":"1","b":"2"} gives a, 0x1C, 1, 0x1E, then
        // b, 0x1C, 2, 0x1E.
        text += kKeySeparator;
        text += value;
        text += kEntrySeparator;
    }
    return text;
}

std::string LaunchToken::Save() {
    // valid_ is cleared first, so any failed save leaves the token invalid; only the last step
    // sets it again.
    valid_ = false;
    std::string cipher;
    if (!ConfigEncrypt(ToText(), &cipher)) {
        errorText_ = "Could not encrypt token";
        return std::string();
    }

    const std::string folder = GetTokenFolder();
    orvo::paths::MakeFolders(folder, 0750);  // a failure shows in the create below

    const orvo::tokens::PublishResult published = orvo::tokens::PublishTokenFile(folder, cipher);
    if (!published.ok()) {
        errorText_ = published.stage == orvo::tokens::PublishResult::Stage::Write ? "Could not write token"
                                                                                   : "Could not create token";
        return std::string();
    }
    // The id comes from the published file and becomes id_ only on success, so a failed save keeps
    // the previous id.
    id_ = published.id;
    valid_ = true;
    return id_;
}

bool LaunchToken::Load(const std::string& id) {
    // The age is measured from this moment, read before the file is opened.
    const long long now = static_cast<long long>(std::time(nullptr));
    // id_ is set before any check, so Delete after a failed Load (as SweepTokenFolder does)
    // targets this same file.
    id_ = id;
    valid_ = false;

    if (!IsUsableId(id) || !orvo::files::IsRegularFile(TokenPath(id))) {
        errorText_ = "Could not locate token";
        return false;
    }
    std::ifstream in(TokenPath(id), std::ios::binary);
    if (!in) {
        DeleteTokenFile(id);
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        errorText_ = "Could read token";
        return false;
    }

    // Parse replaces every entry, so those Reset put in are gone and only the decrypted text
    // decides the checks below.
    Parse(ConfigDecrypt(bytes));

    // Leading digits count; a missing or non-numeric value reads as 0.
    const auto created = entries_.find("created");
    const long long createdAt = created == entries_.end() ? 0 : std::strtoll(created->second.c_str(), nullptr, 10);
    if (createdAt <= 0) {
        errorText_ = "Token was missing timestamp";
        return false;
    }
    const auto createdBy = entries_.find("createdby");
    // The login name is compared ignoring case, and a token without createdby is refused.
    if (createdBy == entries_.end() || strcasecmp(createdBy->second.c_str(), GetLoginName().c_str()) != 0) {
        errorText_ = "Token for wrong user!";
        return false;
    }
    const long long age = now - createdAt;
    // The allowance goes both ways: created 30 s ahead of now gives age -30 and passes, while 61 s
    // ago fails.
    if (age > kFreshSeconds || age < -kFreshSeconds) {
        errorText_ = "Token too old.";
        return false;
    }
    valid_ = true;
    return true;
}

bool LaunchToken::Parse(const std::string& text) {
    entries_.clear();
    size_t start = 0;
    // Splits at entry separators, then takes the key up to the first key separator and the value
    // up to a second one if there is one: "a", 0x1C, "b", 0x1C, "c" gives a="b". A piece with no
    // key separator gives its key an empty value, empty keys are skipped, and a repeated key keeps
    // its last value.
    while (start < text.size()) {
        size_t end = text.find(kEntrySeparator, start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        start = end + 1;

        const size_t keyEnd = piece.find(kKeySeparator);
        const std::string key = piece.substr(0, keyEnd);
        if (key.empty()) continue;
        std::string value;
        if (keyEnd != std::string::npos) {
            const size_t valueEnd = piece.find(kKeySeparator, keyEnd + 1);
            value = piece.substr(keyEnd + 1, valueEnd == std::string::npos ? std::string::npos : valueEnd - keyEnd - 1);
        }
        entries_[key] = value;
    }
    return true;
}

void LaunchToken::Delete() { DeleteTokenFile(id_); }

void DeleteTokenFile(const std::string& id) {
    if (!IsUsableId(id)) return;
    const std::string path = TokenPath(id);
    if (orvo::files::IsRegularFile(path)) unlink(path.c_str());
}

// Loads every regular, non-hidden file of the token folder and deletes each one that fails Load,
// whether stale, another user's, unreadable or lacking a timestamp. All names are gathered and the
// folder is closed before any file is deleted.
void SweepTokenFolder() {
    DIR* dir = opendir(GetTokenFolder().c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        if (orvo::files::IsRegularFile(GetTokenFolder() + entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);

    for (const std::string& name : names) {
        const size_t dot = name.rfind('.');
        // "tkn.17" gives id "17". A name without a dot is used whole, so it is looked up as "tkn."
        // + that name, not as itself.
        const std::string id = dot == std::string::npos ? name : name.substr(dot + 1);
        LaunchToken token;
        if (!token.Load(id)) token.Delete();
    }
}

std::string GetLoginName() { return orvo::identity::LoginName(); }

std::string GetDataFolder() { return orvo::paths::Join(orvo::paths::ProfileFolder(), "orvo") + "/"; }

std::string GetTokenFolder() { return GetDataFolder() + "tmp/"; }
