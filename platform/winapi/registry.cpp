/*
 * Keeps registry keys and values in a folder tree, one folder per key, each with a ".key" text
 * file that holds the key's spelling and its typed values. Every public call takes a StoreLock,
 * shared for reads and exclusive for writes. It then maps hive and key path to a folder through
 * Components, FolderName and KeyFolder, loads the record with LoadRecord and Parse, edits it, and
 * writes it back whole through Serialize and an atomic file write. New keys are built folder by
 * folder in CreateKeyLocked, and a deleted key is renamed out of sight before its files are
 * removed.
 */
#include "platform/winapi/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/helpers/environment.h"
#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"
#include "platform/helpers/text.h"

// Store layout: one folder per key below $ORVO_ROOT/registry/<hive>/. A
// folder's name is the key name folded to lower case and percent-encoded, so
// any key text is a safe single name and lookups ignore letter case. The
// file ".key" in each folder holds the key's own spelling and its values.
// Subkey folder names never begin with "." (the dot is encoded), so the
// store's own files and temp names never collide with a key.

namespace orvo::reg {

namespace {

using text::EqualsNoCase;
using text::Lower;

constexpr const char* kKeyFile = ".key";
// First line of every .key file; Parse refuses any file whose first line differs, so changing this
// text makes every existing key load as Corrupt.
constexpr const char* kHeader = "orvo-registry 1";
// Longest encoded folder name used as it stands; FolderName shortens longer ones with a hashed
// suffix so one path component never exceeds 200 characters.
constexpr size_t kMaxFolderName = 200;

// One named value of a key, kept in the order the .key file lists it; the name keeps the spelling
// it was first written with.
struct ValueEntry {
    std::string name;
    Value value;
};

// The whole contents of one .key file; every change loads, edits and saves the entire record
// rather than a single line.
struct KeyRecord {
    std::string name;  // the key's own spelling
    std::vector<ValueEntry> values;
};

std::mutex g_mutex;  // keeps this process's threads in order; flock keeps processes apart

// Checked at the start of each writing call, before any lock or folder is touched, so a test sees
// the failure with the store left as it was.
bool WritesFail() {
    const char* fail = std::getenv("ORVO_REG_FAIL_WRITES");
    return fail && std::strcmp(fail, "1") == 0;
}


const char kHex[] = "0123456789ABCDEF";

// Keeps the bytes the predicate accepts and writes every other byte as '%' plus two upper-case hex
// digits; for example a space becomes "%20", and '%' becomes "%25" because neither predicate keeps
// it.
std::string PercentEncode(const std::string& text, bool (*keep)(unsigned char)) {
    std::string out;
    for (unsigned char c : text) {
        if (keep(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Accepts both letter cases, so decoding also reads lower-case escapes; -1 marks a character that
// is not a hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reverses PercentEncode for either predicate; returns false when a '%' is not followed by two hex
// digits, as in "ab%4" or "%G1", and `out` may then hold a partial result.
bool PercentDecode(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        int high = HexDigit(text[i + 1]);
        int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        *out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// Upper-case letters never arrive here because FolderName folds first; '.', '~' and '%' are always
// encoded, which keeps the store's dot files and hashed names apart from plain key folders.
bool KeepInFolderName(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Spaces, control bytes, bytes from 0x7F up and '%' are encoded, so a field never holds a space or
// line feed and a line can be split on single spaces.
bool KeepInFileField(unsigned char c) { return c > ' ' && c < 0x7F && c != '%'; }

// Folds case before encoding, so "Software" and "SOFTWARE" share the folder "software"; a dot is
// encoded, so "a.b" becomes "a%2Eb".
std::string FolderName(const std::string& keyName) {
    std::string encoded = PercentEncode(Lower(keyName), KeepInFolderName);
    if (encoded.size() <= kMaxFolderName) return encoded;
    // Too long for one file name: a prefix plus a hash of the whole name.
    // "~" is never kept by the encoding, so this cannot meet a plain name.
    uint64_t hash = 1469598103934665603ULL;
    // The hash covers the whole folded name, not just the kept prefix, so two long names that
    // share their first 180 encoded characters still get different folders unless their hashes
    // collide.
    for (unsigned char c : Lower(keyName)) hash = (hash ^ c) * 1099511628211ULL;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(hash));
    // 180 prefix characters plus '~' and 16 hex digits make 197 characters, within kMaxFolderName.
    return encoded.substr(0, kMaxFolderName - 20) + suffix;
}

// Splits on either separator and drops empty components, so "\Software//Orvo\" gives {"Software",
// "Orvo"}, and "" or "\" gives none, which callers treat as the hive itself.
std::vector<std::string> SplitKey(const std::string& key) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : key) {
        if (c == '\\' || c == '/') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

std::string RegistryFolder() { return paths::Root() + "/registry"; }

// Hive folder plus the key's components (HKCR lives below HKLM).
std::vector<std::string> Components(Hive hive, const std::string& key) {
    std::vector<std::string> parts = SplitKey(key);
    // HiveFolder sends ClassesRoot to the local-machine folder, so "HKCR\.txt" and
    // "HKLM\Software\Classes\.txt" resolve to the same folder.
    if (hive == Hive::ClassesRoot) {
        parts.insert(parts.begin(), {"Software", "Classes"});
    }
    return parts;
}

// LocalMachine and ClassesRoot both fall through to hkey_local_machine; the Software\Classes
// prefix for ClassesRoot comes from Components, not from here.
std::string HiveFolder(Hive hive) {
    switch (hive) {
        case Hive::CurrentUser:
            return RegistryFolder() + "/hkey_current_user";
        case Hive::Users:
            return RegistryFolder() + "/hkey_users";
        case Hive::LocalMachine:
        case Hive::ClassesRoot:
            break;
    }
    return RegistryFolder() + "/hkey_local_machine";
}

// Folder of the first `count` components, clamped to parts.size(); DeleteKey passes size() - 1 to
// get the parent's folder.
std::string KeyFolder(Hive hive, const std::vector<std::string>& parts, size_t count) {
    std::string folder = HiveFolder(hive);
    for (size_t i = 0; i < count && i < parts.size(); ++i) folder += "/" + FolderName(parts[i]);
    return folder;
}

std::string KeyFolder(Hive hive, const std::string& key) {
    std::vector<std::string> parts = Components(hive, key);
    return KeyFolder(hive, parts, parts.size());
}

// Holds the store's lock for one operation: the process mutex and an flock
// on a lock file, shared for reads, exclusive for writes.
class StoreLock {
public:
    // The mutex is taken first and released last: the destructor body closes the lock file, and
    // only then is guard_ destroyed. If the lock file cannot be opened, only the process mutex is
    // held. flock is retried only while a signal interrupts it.
    explicit StoreLock(bool exclusive) : guard_(g_mutex) {
        std::string folder = RegistryFolder();
        // The registry folder must exist before the lock file inside it can be opened.
        paths::MakeFolders(folder, 0700);
        fd_ = open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
            }
        }
    }
    ~StoreLock() {
        if (fd_ >= 0) close(fd_);  // closing releases the flock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    std::lock_guard<std::mutex> guard_;
    int fd_ = -1;
};

// Writes the header, one "name" line and one "v <type> <name> <data>" line per value; for example,
// DWord 1 named "Count" becomes "v 4 Count %01%00%00%00". The default value's empty name leaves an
// empty field between two spaces.
std::string Serialize(const KeyRecord& record) {
    std::string text = std::string(kHeader) + "\n";
    text += "name " + PercentEncode(record.name, KeepInFileField) + "\n";
    for (const ValueEntry& entry : record.values) {
        text += "v " + std::to_string(static_cast<uint32_t>(entry.value.type)) + " " +
                PercentEncode(entry.name, KeepInFileField) + " " +
                PercentEncode(entry.value.data, KeepInFileField) + "\n";
    }
    return text;
}

// Splits at every single space and keeps empty fields, so "v 1  x" gives four fields with an empty
// third; the last field runs to the end of the line.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t space = line.find(' ', start);
        fields.push_back(line.substr(start, space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return fields;
}

// Any unknown line or bad field fails the whole file rather than dropping one value; when several
// "name" lines appear, the last one wins.
bool Parse(const std::string& text, KeyRecord* record) {
    record->values.clear();
    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) return false;  // a whole file ends in a line feed
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            if (line != kHeader) return false;
            first = false;
            continue;
        }
        std::vector<std::string> fields = SplitFields(line);
        if (fields.size() == 2 && fields[0] == "name") {
            if (!PercentDecode(fields[1], &record->name)) return false;
        } else if (fields.size() == 4 && fields[0] == "v") {
            ValueEntry entry;
            char* rest = nullptr;
            errno = 0;
            unsigned long type = std::strtoul(fields[1].c_str(), &rest, 10);
            // Refuses an empty field, trailing characters, a range error and anything above 32
            // bits, so only a number that fits ValueType reaches the cast; unnamed numbers are
            // kept as read.
            if (fields[1].empty() || *rest != '\0' || errno != 0 || type > 0xFFFFFFFFUL) return false;
            entry.value.type = static_cast<ValueType>(type);
            if (!PercentDecode(fields[2], &entry.name) || !PercentDecode(fields[3], &entry.value.data)) {
                return false;
            }
            record->values.push_back(std::move(entry));
        } else {
            return false;
        }
    }
    // An empty text never saw a header line, so it loads as Corrupt rather than as a key with no
    // values.
    return !first;
}

enum class LoadResult { Missing, Ok, Corrupt };

// Missing: no ".key" file (a key made before any value was set, or by hand).
LoadResult LoadRecord(const std::string& folder, KeyRecord* record) {
    std::string text;
    std::string path = folder + "/" + kKeyFile;
    struct stat st {};
    // stat separates a missing file from one that exists but cannot be read or parsed: SetValue
    // starts a fresh record for Missing but refuses Corrupt.
    if (stat(path.c_str(), &st) != 0) return LoadResult::Missing;
    if (!paths::ReadFile(path, &text)) return LoadResult::Corrupt;
    return Parse(text, record) ? LoadResult::Ok : LoadResult::Corrupt;
}

// Replaces the whole .key file in one atomic write with mode 0600; callers hold the exclusive
// StoreLock.
bool SaveRecord(const std::string& folder, const KeyRecord& record) {
    return paths::WriteFileAtomic(folder + "/" + kKeyFile, Serialize(record), 0600);
}

// Creates every missing key on the way; each new key gets its ".key" file
// with its own spelling before it is made visible by a rename.
bool CreateKeyLocked(Hive hive, const std::vector<std::string>& parts) {
    std::string hiveFolder = HiveFolder(hive);
    if (!paths::MakeFolders(hiveFolder, 0700)) return false;
    std::string folder = hiveFolder;
    for (const std::string& part : parts) {
        std::string parent = folder;
        folder += "/" + FolderName(part);
        // An existing folder is used as it is; its .key file is neither read nor rewritten here.
        if (files::IsFolder(folder)) continue;
        std::string temp = parent + "/.new-XXXXXX";
        // The temp name starts with '.', so ListSubkeys skips it, and a leftover one can never be
        // mistaken for a key.
        if (!mkdtemp(temp.data())) return false;
        KeyRecord record;
        record.name = part;
        // On a failed save or rename the temp folder is cleared, and the step still counts as done
        // when the key's folder exists by then.
        if (!SaveRecord(temp, record) || rename(temp.c_str(), folder.c_str()) != 0) {
            std::string file = temp + "/" + kKeyFile;
            unlink(file.c_str());
            rmdir(temp.c_str());
            if (!files::IsFolder(folder)) return false;
        }
    }
    return true;
}

// Works depth first: files are unlinked and subfolders emptied before the folder itself is
// removed. lstat keeps a symbolic link to a folder from being followed, so it is unlinked like a
// file. It keeps going after a failure and reports false at the end.
bool RemoveTree(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return unlink(path.c_str()) == 0;
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string child = path + "/" + name;
        struct stat st {};
        if (lstat(child.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            ok = RemoveTree(child) && ok;
        } else {
            ok = unlink(child.c_str()) == 0 && ok;
        }
    }
    closedir(dir);
    return rmdir(path.c_str()) == 0 && ok;
}

// Prefers the spelling saved in the .key file; without a readable one it decodes the folder name,
// which gives the folded form, e.g. "my%20key" gives "my key".
std::string DisplayName(const std::string& folder, const std::string& folderName) {
    KeyRecord record;
    if (LoadRecord(folder, &record) == LoadResult::Ok && !record.name.empty()) return record.name;
    std::string decoded;
    return PercentDecode(folderName, &decoded) ? decoded : folderName;
}

}  // namespace

// Reads up to four bytes into the result, least significant first; for DWordBigEndian, byte i
// comes from data[3 - i]. Bytes 12 34 56 78 give 0x12345678 as DWordBigEndian and 0x78563412 as
// DWord. For DWord, shorter data fills only the low bytes.
uint32_t Value::AsDWord() const {
    uint32_t result = 0;
    for (size_t i = 0; i < 4 && i < data.size(); ++i) {
        size_t at = type == ValueType::DWordBigEndian ? 3 - i : i;
        if (at < data.size()) result |= static_cast<uint32_t>(static_cast<unsigned char>(data[at])) << (8 * i);
    }
    return result;
}

// Little endian: missing high bytes read as zero, and bytes past the eighth are ignored.
uint64_t Value::AsQWord() const {
    uint64_t result = 0;
    for (size_t i = 0; i < 8 && i < data.size(); ++i) {
        result |= static_cast<uint64_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    }
    return result;
}

std::vector<std::string> Value::AsMultiString() const {
    // Strings end at each NUL; an empty string ends the list, as the system reads it.
    std::vector<std::string> strings;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos) end = data.size();
        // For "a\0\0b\0" this yields only {"a"}; data without a final NUL still yields its last
        // string.
        if (end == start) break;
        strings.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return strings;
}

// A String "hi" reports three bytes, 'h', 'i' and NUL; other types report their data unchanged.
std::string Value::Bytes() const {
    if (type == ValueType::String || type == ValueType::ExpandString) return data + std::string(1, '\0');
    return data;
}

// Each string is cut at its first NUL so it cannot split into two entries, and the list gets its
// own closing NUL: {"a", "b"} gives "a\0b\0\0", and an empty list gives a single NUL.
Value Value::MultiString(const std::vector<std::string>& strings) {
    Value value{ValueType::MultiString, {}};
    for (const std::string& text : strings) {
        value.data += text.substr(0, text.find('\0'));
        value.data += '\0';
    }
    value.data += '\0';
    return value;
}

Value Value::QWord(uint64_t number) {
    Value value{ValueType::QWord, std::string(8, '\0')};
    for (int i = 0; i < 8; ++i) value.data[static_cast<size_t>(i)] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return value;
}

Value Value::DWord(uint32_t number) {
    Value value{ValueType::DWord, std::string(4, '\0')};
    for (int i = 0; i < 4; ++i) value.data[static_cast<size_t>(i)] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return value;
}

// Text types are cut at their first NUL, so "hi\0" and "hi\0junk" both store "hi".
Value Value::FromBytes(ValueType type, const std::string& bytes) {
    if (type == ValueType::String || type == ValueType::ExpandString) return Value{type, bytes.substr(0, bytes.find('\0'))};
    return Value{type, bytes};
}

namespace {

// Shared by TypeName and ParseTypeName; both scan all twelve entries in order.
const std::pair<ValueType, const char*> kTypeNames[] = {
    {ValueType::None, "REG_NONE"},
    {ValueType::String, "REG_SZ"},
    {ValueType::ExpandString, "REG_EXPAND_SZ"},
    {ValueType::Binary, "REG_BINARY"},
    {ValueType::DWord, "REG_DWORD"},
    {ValueType::DWordBigEndian, "REG_DWORD_BIG_ENDIAN"},
    {ValueType::Link, "REG_LINK"},
    {ValueType::MultiString, "REG_MULTI_SZ"},
    {ValueType::ResourceList, "REG_RESOURCE_LIST"},
    {ValueType::FullResourceDescriptor, "REG_FULL_RESOURCE_DESCRIPTOR"},
    {ValueType::ResourceRequirementsList, "REG_RESOURCE_REQUIREMENTS_LIST"},
    {ValueType::QWord, "REG_QWORD"},
};

}  // namespace

std::string TypeName(ValueType type) {
    for (const auto& [known, name] : kTypeNames) {
        if (known == type) return name;
    }
    char text[32];
    // Unnamed numbers are written as "REG_0x" plus eight upper-case hex digits, e.g. 32 gives
    // "REG_0x00000020", which ParseTypeName reads back.
    std::snprintf(text, sizeof text, "REG_0x%08X", static_cast<unsigned>(type));
    return text;
}

std::optional<ValueType> ParseTypeName(const std::string& text) {
    std::string folded = Lower(text);
    // Adds a missing "reg_" after folding, so "sz", "REG_SZ" and "Reg_Sz" all give String; a
    // "reg_0x" name needs at least one hex digit and nothing after the digits.
    if (folded.rfind("reg_", 0) != 0) folded = "reg_" + folded;
    for (const auto& [type, name] : kTypeNames) {
        if (Lower(name) == folded) return type;
    }
    if (folded == "reg_dword_little_endian") return ValueType::DWord;
    if (folded == "reg_qword_little_endian") return ValueType::QWord;
    if (folded.rfind("reg_0x", 0) == 0 && folded.size() > 6) {
        char* end = nullptr;
        unsigned long number = std::strtoul(folded.c_str() + 6, &end, 16);
        if (*end == '\0' && number <= 0xFFFFFFFFUL) return static_cast<ValueType>(number);
    }
    return std::nullopt;
}

std::optional<Hive> ParseHive(const std::string& text) {
    std::string folded = Lower(text);
    if (folded == "hkcu" || folded == "hkey_current_user") return Hive::CurrentUser;
    if (folded == "hklm" || folded == "hkey_local_machine") return Hive::LocalMachine;
    if (folded == "hkcr" || folded == "hkey_classes_root") return Hive::ClassesRoot;
    if (folded == "hku" || folded == "hkey_users") return Hive::Users;
    return std::nullopt;
}

bool KeyExists(Hive hive, const std::string& key) {
    std::vector<std::string> parts = Components(hive, key);
    if (parts.empty()) return true;  // a hive always exists
    StoreLock lock(false);
    return files::IsFolder(KeyFolder(hive, parts, parts.size()));
}

bool CreateKey(Hive hive, const std::string& key) {
    if (WritesFail()) return false;
    StoreLock lock(true);
    return CreateKeyLocked(hive, Components(hive, key));
}

bool DeleteKey(Hive hive, const std::string& key) {
    if (WritesFail()) return false;
    std::vector<std::string> parts = Components(hive, key);
    if (parts.empty()) return false;  // a hive itself cannot be deleted
    StoreLock lock(true);
    std::string folder = KeyFolder(hive, parts, parts.size());
    if (!files::IsFolder(folder)) return false;
    // Rename first so the whole tree vanishes at once for every reader; a
    // crash before the removal leaves only a hidden folder behind.
    std::string parent = KeyFolder(hive, parts, parts.size() - 1);
    // The trash folder sits beside the key and starts with '.', so listings skip it and no key
    // name can map to it.
    std::string trash = parent + "/.del-XXXXXX";
    if (!mkdtemp(trash.data())) return false;
    std::string moved = trash + "/key";
    if (rename(folder.c_str(), moved.c_str()) != 0) {
        rmdir(trash.c_str());
        return false;
    }
    // The result is not checked: once renamed, the key is gone for every reader, even if some
    // files stay behind in the hidden folder.
    RemoveTree(trash);
    return true;
}

// A missing key, a missing or damaged .key file, or no value of that name (case ignored) each give
// false, and nothing is written.
bool DeleteValue(Hive hive, const std::string& key, const std::string& name) {
    if (WritesFail()) return false;
    StoreLock lock(true);
    std::string folder = KeyFolder(hive, key);
    KeyRecord record;
    if (!files::IsFolder(folder) || LoadRecord(folder, &record) != LoadResult::Ok) return false;
    auto found = std::find_if(record.values.begin(), record.values.end(),
                              [&](const ValueEntry& e) { return EqualsNoCase(e.name, name); });
    if (found == record.values.end()) return false;
    record.values.erase(found);
    return SaveRecord(folder, record);
}

// A missing or damaged .key file reads as no value; the first entry whose name matches without
// regard to case wins.
std::optional<Value> GetValue(Hive hive, const std::string& key, const std::string& name) {
    StoreLock lock(false);
    KeyRecord record;
    if (LoadRecord(KeyFolder(hive, key), &record) != LoadResult::Ok) return std::nullopt;
    for (const ValueEntry& entry : record.values) {
        if (EqualsNoCase(entry.name, name)) return entry.value;
    }
    return std::nullopt;
}

std::optional<std::string> GetString(Hive hive, const std::string& key, const std::string& name) {
    std::optional<Value> value = GetValue(hive, key, name);
    // Only String qualifies; an ExpandString value gives nullopt here, and GetExpandedString
    // accepts both.
    if (!value || value->type != ValueType::String) return std::nullopt;
    return value->data;
}

std::optional<std::string> GetExpandedString(Hive hive, const std::string& key, const std::string& name) {
    std::optional<Value> value = GetValue(hive, key, name);
    if (!value) return std::nullopt;
    if (value->type == ValueType::String) return value->data;
    if (value->type == ValueType::ExpandString) return env::ExpandEnvironmentStrings(value->data);
    return std::nullopt;
}

std::optional<uint32_t> GetDWord(Hive hive, const std::string& key, const std::string& name) {
    std::optional<Value> value = GetValue(hive, key, name);
    // Exactly four bytes are required, so a Binary value of four bytes is read as a little-endian
    // number, while an eight-byte QWord gives nullopt.
    if (!value || value->data.size() != 4) return std::nullopt;
    if (value->type != ValueType::DWord && value->type != ValueType::DWordBigEndian &&
        value->type != ValueType::Binary) {
        return std::nullopt;
    }
    return value->AsDWord();
}

bool SetValue(Hive hive, const std::string& key, const std::string& name, const Value& value) {
    if (WritesFail()) return false;
    Value stored = value;
    // Text is cut at its first NUL before the comparison below, matching what FromBytes stores.
    if (stored.type == ValueType::String || stored.type == ValueType::ExpandString) stored.data = stored.data.substr(0, stored.data.find('\0'));
    StoreLock lock(true);
    std::vector<std::string> parts = Components(hive, key);
    // The key and its parents are created under the same exclusive lock, so no other writer can
    // change the record between load and save.
    if (!CreateKeyLocked(hive, parts)) return false;
    std::string folder = KeyFolder(hive, parts, parts.size());
    KeyRecord record;
    switch (LoadRecord(folder, &record)) {
        case LoadResult::Corrupt:
            return false;  // never replace a damaged key with less than it held
        case LoadResult::Missing:
            // A key folder without a .key file gets its last component as its saved spelling; with
            // no components, the hive folder's own record gets an empty name.
            record.name = parts.empty() ? std::string() : parts.back();
            break;
        case LoadResult::Ok:
            break;
    }
    auto found = std::find_if(record.values.begin(), record.values.end(),
                              [&](const ValueEntry& e) { return EqualsNoCase(e.name, name); });
    if (found != record.values.end()) {
        // Programs write the same values at every start: an unchanged value
        // costs no write (and no wait for the disk).
        if (found->value.type == stored.type && found->value.data == stored.data) return true;
        found->value = stored;  // the value keeps the spelling it was created with
    } else {
        record.values.push_back({name, stored});
    }
    return SaveRecord(folder, record);
}

bool SetString(Hive hive, const std::string& key, const std::string& name, const std::string& text) {
    return SetValue(hive, key, name, Value{ValueType::String, text});
}

bool SetDWord(Hive hive, const std::string& key, const std::string& name, uint32_t value) {
    std::string data(4, '\0');
    // Builds the same four little-endian bytes as Value::DWord.
    for (int i = 0; i < 4; ++i) data[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return SetValue(hive, key, name, Value{ValueType::DWord, data});
}

std::vector<std::string> ListSubkeys(Hive hive, const std::string& key) {
    StoreLock lock(false);
    std::vector<std::string> names;
    std::string folder = KeyFolder(hive, key);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Names starting with '.' are the .key file, the lock file and the temp or trash folders,
        // so they are never listed as subkeys.
        if (name.empty() || name[0] == '.') continue;
        std::string child = folder + "/" + name;
        if (files::IsFolder(child)) names.push_back(DisplayName(child, name));
    }
    closedir(dir);
    // Sorting folds case, so "beta" comes after "Alpha"; a missing key gives an empty list.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    return names;
}

std::vector<ValueInfo> ListValuesWithTypes(Hive hive, const std::string& key) {
    StoreLock lock(false);
    std::vector<ValueInfo> values;
    KeyRecord record;
    // Values come in .key file order, which is creation order because SetValue appends new names
    // and DeleteValue keeps the rest in place; a missing or damaged file gives an empty list.
    if (LoadRecord(KeyFolder(hive, key), &record) != LoadResult::Ok) return values;
    for (const ValueEntry& entry : record.values) values.push_back({entry.name, entry.value.type});
    return values;
}

std::vector<std::string> ListValues(Hive hive, const std::string& key) {
    StoreLock lock(false);
    std::vector<std::string> names;
    KeyRecord record;
    // Names keep the spelling each value was first created with, even when later writes used a
    // different case.
    if (LoadRecord(KeyFolder(hive, key), &record) != LoadResult::Ok) return names;
    for (const ValueEntry& entry : record.values) names.push_back(entry.name);
    return names;
}

}  // namespace orvo::reg
