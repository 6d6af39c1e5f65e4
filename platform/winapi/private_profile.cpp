/*
 * Reads and edits INI-style files through calls named and shaped like the Windows private-profile
 * functions: NUL-ended buffers, double-NUL name lists, and defaults on a miss. Every call reloads
 * the whole file into a Profile of Line records and finds sections and keys without regard to
 * case. Writers take FolderLock, reload under it, edit the line list, and replace the file through
 * Serialize and WriteFileAtomic. Untouched lines keep their raw bytes, the first line keeps any
 * byte-order mark, and the file keeps its line-end style. No state is kept between calls.
 */
#include "platform/winapi/private_profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"
#include "platform/helpers/text.h"

namespace orvo::ini {

namespace {

// One line of the file as the system sees it. Untouched lines are written
// back byte for byte.
struct Line {
    // Other holds blank lines and ';' comments. A line starting with '[' but lacking any ']' is
    // read as an entry whose name includes the bracket.
    enum Kind { Other, Section, Entry } kind = Other;
    std::string raw;    // without its line end
    std::string name;   // section or key name, trimmed
    std::string value;  // entry value, trimmed (no "=": empty, hasValue false)
    bool hasValue = false;
};

// newline is the file's line-end style, and endsWithNewline records whether the last line had one,
// so Serialize can write the file back the same way.
struct Profile {
    std::vector<Line> lines;
    std::string newline = "\r\n";
    bool endsWithNewline = true;
};

using text::Trim;

bool IsBlank(char c) { return text::kBlanks.find(c) != std::string_view::npos; }

// For example, "  [ Main ] " gives Section "Main"; "Key = v " gives Entry Key with value v; "flag"
// gives Entry flag with no value. rfind takes the last ']', so "[a]b]" names the section "a]b".
Line ParseLine(const std::string& raw) {
    Line line;
    line.raw = raw;
    std::string text = Trim(raw);
    if (text.empty() || text[0] == ';') return line;
    if (text[0] == '[') {
        size_t close = text.rfind(']');
        if (close != std::string::npos) {
            line.kind = Line::Section;
            line.name = Trim(text.substr(1, close - 1));
            return line;
        }
    }
    line.kind = Line::Entry;
    size_t equals = text.find('=');
    if (equals == std::string::npos) {
        line.name = text;
    } else {
        line.name = Trim(text.substr(0, equals));
        line.value = Trim(text.substr(equals + 1));
        line.hasValue = true;
    }
    return line;
}

Profile Parse(const std::string& bytes) {
    Profile profile;
    size_t first = bytes.find('\n');
    // The style follows the first '\n' only, so "a\nb\r\n" counts as "\n". A file with no '\n' at
    // all keeps "\r\n".
    if (first != std::string::npos && (first == 0 || bytes[first - 1] != '\r')) profile.newline = "\n";
    size_t pos = 0;
    // A UTF-8 byte-order mark is kept on the first line but not read as text.
    std::string bom;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bom = bytes.substr(0, 3);
        pos = 3;
    }
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        std::string raw = bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // The '\r' is dropped from raw, and Serialize writes the single chosen style after every
        // line, so mixed line ends come out uniform.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        profile.lines.push_back(ParseLine(raw));
        // Text after the last '\n' becomes a final line with no line end. An empty file yields no
        // lines and keeps endsWithNewline true.
        if (end == std::string::npos) {
            profile.endsWithNewline = false;
            break;
        }
        pos = end + 1;
    }
    if (!bom.empty()) {
        // The mark is joined to the raw text only after parsing, so it never becomes part of a
        // name. A file holding only the mark gets an empty line to carry it.
        if (profile.lines.empty()) profile.lines.push_back(Line{});
        profile.lines.front().raw = bom + profile.lines.front().raw;
    }
    return profile;
}

std::string Serialize(const Profile& profile) {
    std::string out;
    for (size_t i = 0; i < profile.lines.size(); ++i) {
        out += profile.lines[i].raw;
        if (i + 1 < profile.lines.size() || profile.endsWithNewline) out += profile.newline;
    }
    return out;
}

enum class Load { Missing, Ok, Unreadable };

Load LoadProfile(const std::string& path, Profile* profile) {
    struct stat st {};
    // Only a missing file or a missing folder counts as Missing, which reads as an empty file. Any
    // other stat failure is Unreadable, and writers then leave the file alone.
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? Load::Missing : Load::Unreadable;
    std::string bytes;
    if (!files::ReadFile(path, &bytes)) return Load::Unreadable;
    *profile = Parse(bytes);
    return Load::Ok;
}

// Index of the first section line with that name, or npos.
size_t FindSection(const Profile& profile, const std::string& name) {
    for (size_t i = 0; i < profile.lines.size(); ++i) {
        // When a section name appears twice, only its first occurrence is ever found.
        if (profile.lines[i].kind == Line::Section && text::EqualsNoCase(profile.lines[i].name, name)) return i;
    }
    return std::string::npos;
}

// One past the section's last line (the next section or the end).
size_t SectionEnd(const Profile& profile, size_t header) {
    size_t i = header + 1;
    while (i < profile.lines.size() && profile.lines[i].kind != Line::Section) ++i;
    return i;
}

// Finds the first entry with that name between the header and the next section; later duplicates
// are never seen.
size_t FindKey(const Profile& profile, size_t header, const std::string& key) {
    size_t end = SectionEnd(profile, header);
    for (size_t i = header + 1; i < end; ++i) {
        if (profile.lines[i].kind == Line::Entry && text::EqualsNoCase(profile.lines[i].name, key)) return i;
    }
    return std::string::npos;
}

std::string Unquote(const std::string& value) {
    // Removes quotes only when the same quote character is at both ends. "'x'" gives x, "\"x'"
    // stays as it is, and a lone quote character is kept.
    if (value.size() > 1 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

uint32_t CopyValue(const std::string& text, char* buffer, uint32_t size) {
    // Truncates to size - 1 bytes and always ends with a NUL; the returned count leaves the NUL
    // out. For example, "hello" into 4 bytes gives "hel" and returns 3.
    if (!buffer || size == 0) return 0;
    size_t count = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<uint32_t>(count);
}

// Writes NUL-ended names and a final NUL. When they do not fit, the list is
// cut so that it still ends in two NULs and size - 2 is returned.
uint32_t CopyList(const std::vector<std::string>& names, char* buffer, uint32_t size) {
    if (!buffer || size == 0) return 0;
    // One byte holds only the single NUL, so no name fits.
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::string list;
    for (const std::string& name : names) {
        list += name;
        list += '\0';
    }
    // For example, {"ab","cd"} builds "ab\0cd\0", which is 6 bytes. With size 7 the final NUL
    // completes the list and 6 is returned.
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        // An empty list still gets two NULs, so a reader sees the end at once.
        if (list.empty() && size > 1) buffer[1] = '\0';
        return static_cast<uint32_t>(list.size());
    }
    // With size 6 the same list keeps "ab\0c" followed by "\0\0" and returns 4, so the last name
    // can be cut partway through.
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

std::vector<std::string> SectionNames(const Profile& profile) {
    std::vector<std::string> names;
    for (const Line& line : profile.lines) {
        // Every section line counts, so a repeated section name is listed as often as it appears.
        if (line.kind == Line::Section) names.push_back(line.name);
    }
    return names;
}

std::vector<std::string> KeyEntries(const Profile& profile, const std::string& section, bool withValues) {
    std::vector<std::string> entries;
    size_t header = FindSection(profile, section);
    if (header == std::string::npos) return entries;
    size_t end = SectionEnd(profile, header);
    for (size_t i = header + 1; i < end; ++i) {
        const Line& line = profile.lines[i];
        if (line.kind != Line::Entry) continue;
        // Entries without '=' are listed by name alone even when values are requested. Listed
        // values are trimmed, and their quotes are kept.
        entries.push_back(withValues && line.hasValue ? line.name + "=" + line.value : line.name);
    }
    return entries;
}

// Holds writers of one folder apart: a thread mutex here, an flock on the
// folder itself for other processes (the file is replaced by rename, so a
// lock on it would not last).
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : guard_(Mutex()) {
        // The folder is opened only to be locked. If opening fails, the mutex alone keeps this
        // process's writers apart.
        fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            // flock is retried only when a signal interrupts it.
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        // Closing the descriptor releases the flock. The mutex is released afterwards, when guard_
        // is destroyed.
        if (fd_ >= 0) close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    static std::mutex& Mutex() {
        // A single mutex serves every folder, so in-process writes to different folders also wait
        // for each other.
        static std::mutex mutex;
        return mutex;
    }
    std::lock_guard<std::mutex> guard_;
    int fd_ = -1;
};

// A null text has no line break, so null keys and null values pass this check.
bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace

std::string ResolveProfilePath(const std::string& fileName) {
    if (paths::IsPlainFileName(fileName)) return paths::MapWindowsPath("C:\\Windows\\" + fileName);
    return paths::MapWindowsPath(fileName);
}

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 uint32_t size, const std::string& fileName) {
    Profile profile;
    Load load = LoadProfile(ResolveProfilePath(fileName), &profile);
    // A null section asks for every section name, and a null key asks for the section's key names.
    // Both give an empty double-NUL list when the file did not load.
    if (!section) return CopyList(load == Load::Ok ? SectionNames(profile) : std::vector<std::string>{}, buffer, size);
    std::string sectionName = Trim(section);
    if (!key) {
        return CopyList(load == Load::Ok ? KeyEntries(profile, sectionName, false) : std::vector<std::string>{}, buffer,
                        size);
    }
    if (load == Load::Ok) {
        size_t header = FindSection(profile, sectionName);
        size_t found = header == std::string::npos ? header : FindKey(profile, header, Trim(key));
        // A key that is found returns its value even when that value is empty. The default applies
        // only when the file, the section or the key is missing.
        if (found != std::string::npos) return CopyValue(Unquote(profile.lines[found].value), buffer, size);
    }
    std::string fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
    return CopyValue(fallback, buffer, size);
}

int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue, const std::string& fileName) {
    if (!section || !key) return defaultValue;
    char buffer[256];
    // Values longer than 255 bytes are cut before they are parsed.
    uint32_t length = GetPrivateProfileString(section, key, "", buffer, sizeof buffer, fileName);
    // An empty or missing value gives the default, but a non-numeric value such as "abc" gives 0.
    if (length == 0) return defaultValue;
    const char* p = buffer;
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    uint32_t number = 0;
    while (*p >= '0' && *p <= '9') number = number * 10u + static_cast<uint32_t>(*p++ - '0');  // wraps like the system
    // The sign is applied to the unsigned value, so it wraps the same way the digits do.
    if (negative) number = 0u - number;
    return static_cast<int32_t>(number);
}

uint32_t GetPrivateProfileSectionNames(char* buffer, uint32_t size, const std::string& fileName) {
    return GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, size, fileName);
}

uint32_t GetPrivateProfileSection(const char* section, char* buffer, uint32_t size, const std::string& fileName) {
    Profile profile;
    std::vector<std::string> entries;
    // A null section, or a file that is missing or unreadable, gives an empty list.
    if (section && LoadProfile(ResolveProfilePath(fileName), &profile) == Load::Ok) {
        entries = KeyEntries(profile, Trim(section), true);
    }
    return CopyList(entries, buffer, size);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& fileName) {
    // A line break would split one entry across lines, and an '=' in the key would move where name
    // and value split, so both are refused before anything is touched.
    if (!section || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
    if (key && std::strchr(key, '=')) return false;
    std::string path = ResolveProfilePath(fileName);
    std::string folder = files::FolderOf(path);
    // FolderLock opens the folder, so the folder must exist first.
    if (!files::MakeFolders(folder)) return false;
    FolderLock lock(folder);

    Profile profile;
    // The file is read again under the lock, so the edit starts from what other writers last
    // stored.
    Load load = LoadProfile(path, &profile);
    if (load == Load::Unreadable) return false;  // never replace what could not be read

    std::string sectionName = Trim(section);
    size_t header = FindSection(profile, sectionName);
    if (!key) {
        // Deleting a section that does not exist succeeds without touching the file.
        if (header == std::string::npos) return true;
        // Removes the header and every line up to the next section, comments and blank lines
        // included. Only the first section with that name is removed.
        profile.lines.erase(profile.lines.begin() + static_cast<std::ptrdiff_t>(header),
                            profile.lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(profile, header)));
        return files::WriteFileAtomic(path, Serialize(profile));
    }
    std::string keyName = Trim(key);
    size_t found = header == std::string::npos ? header : FindKey(profile, header, keyName);
    if (!value) {
        // Deleting a missing key also succeeds without writing, so a delete never creates a file.
        if (found == std::string::npos) return true;
        profile.lines.erase(profile.lines.begin() + static_cast<std::ptrdiff_t>(found));
        return files::WriteFileAtomic(path, Serialize(profile));
    }
    if (found != std::string::npos) {
        // The key keeps the spelling it was first written with.
        profile.lines[found] = ParseLine(profile.lines[found].name + "=" + value);
    } else if (header != std::string::npos) {
        size_t at = SectionEnd(profile, header);
        // The new entry goes before the section's trailing blank lines. In "[a]\nx=1\n\n[b]",
        // adding y puts it after x=1 and keeps the blank line before [b].
        while (at > header + 1 && profile.lines[at - 1].kind == Line::Other && Trim(profile.lines[at - 1].raw).empty()) {
            --at;
        }
        profile.lines.insert(profile.lines.begin() + static_cast<std::ptrdiff_t>(at), ParseLine(keyName + "=" + value));
    } else {
        // A section that does not exist is appended at the end of the file with its single entry.
        profile.lines.push_back(ParseLine("[" + sectionName + "]"));
        profile.lines.push_back(ParseLine(keyName + "=" + value));
    }
    // After adding or changing an entry the file always ends with a line end. The delete paths
    // keep whatever the last line had.
    profile.endsWithNewline = true;
    return files::WriteFileAtomic(path, Serialize(profile));
}

std::string ReadProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                              const std::string& fileName, uint32_t bufferSize) {
    // Uses at least one byte, so a bufferSize of 0 still yields an empty string; values are cut to
    // bufferSize - 1 bytes.
    std::vector<char> buffer(std::max<uint32_t>(bufferSize, 1));
    uint32_t length = GetPrivateProfileString(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                              static_cast<uint32_t>(buffer.size()), fileName);
    // The returned length bounds the string; the NUL in the buffer does not.
    return std::string(buffer.data(), length);
}

// Each NUL ends one entry, and a tail without a NUL becomes the last entry. "ab\0cd\0" with length
// 6 gives {"ab","cd"}; with length 7, which takes in the closing NUL, an empty entry is added.
std::vector<std::string> SplitNulList(const char* buffer, size_t length) {
    std::vector<std::string> entries;
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (buffer[i] == '\0') {
            entries.emplace_back(buffer + start, i - start);
            start = i + 1;
        }
    }
    if (start < length) entries.emplace_back(buffer + start, length - start);
    return entries;
}

}  // namespace orvo::ini
