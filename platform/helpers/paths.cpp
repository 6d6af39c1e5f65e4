/*
 * Finds the data root, home, profile and program-data folders from environment variables, with
 * fallbacks. It maps drive-letter Windows paths to lower-cased paths under the root's drives
 * folder, and DriveOfMappedPath reads the letter back from such a path. The remaining checks test
 * names and relative paths from outside, splitting on both "/" and "\".
 */
#include "platform/helpers/paths.h"

#include "platform/helpers/environment.h"
#include "platform/helpers/files.h"
#include "platform/helpers/text.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace orvo::paths {

namespace {

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool HasDriveLetter(const std::string& path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Every separator ends a part, so leading, trailing or doubled separators give empty parts: "\a/b"
// gives "", "a", "b".
std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

}  // namespace

std::string Root() {
    std::string root = env::Value("ORVO_ROOT");
    if (root.empty()) {
        std::string data = env::Value("XDG_DATA_HOME");
        if (data.empty()) data = Join(HomeFolder(), ".local/share");
        root = Join(data, "orvo-system");
    }
    return StripTrailingSlashes(root);
}

std::string MapWindowsPath(const std::string& windowsPath) {
    if (!HasDriveLetter(windowsPath)) {
        std::string turned = windowsPath;
        for (char& c : turned) {
            if (c == '\\') c = '/';
        }
        return turned;
    }
    // Windows names are case-blind: fold every component so differently
    // cased spellings of one path land on one file.
    std::string mapped = Root() + "/drives/";
    mapped += text::Lower(windowsPath.substr(0, 1));
    // Dropping the two-character drive prefix and then the empty parts removes doubled and
    // trailing separators: "C:\Orvo\\Data\" appends only "orvo" and "data".
    for (const std::string& part : SplitComponents(windowsPath.substr(2))) {
        if (part.empty()) continue;
        mapped += '/';
        mapped += text::Lower(part);
    }
    return mapped;
}

std::string DriveOfMappedPath(const std::string& path) {
    const std::string drives = Root() + "/drives/";
    // The path needs the prefix plus at least one character, and the letter must be followed by
    // the end or "/", so ".../drives/cd" gives "".
    if (path.compare(0, drives.size(), drives) != 0 || path.size() <= drives.size()) return std::string();
    const char letter = path[drives.size()];
    const bool ends = path.size() == drives.size() + 1 || path[drives.size() + 1] == '/';
    if (!std::isalpha(static_cast<unsigned char>(letter)) || !ends) return std::string();
    return text::Upper(std::string(1, letter));
}

std::string HomeFolder() {
    std::string home = env::Value("HOME");
    if (!home.empty()) return StripTrailingSlashes(home);
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // The entry's strings go into the 16384-byte buffer; a failed lookup, or one that does not
    // fit, falls back to "/".
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return StripTrailingSlashes(found->pw_dir);
    }
    return "/";
}

std::string ProfileFolder() {
    std::string profile = env::Value("USERPROFILE");
    if (files::IsFolder(profile)) return StripTrailingSlashes(profile);
    return HomeFolder();
}

std::string ProgramDataFolder() {
    for (const char* name : {"PROGRAMDATA", "ALLUSERSPROFILE"}) {
        std::string value = env::Value(name);
        if (!value.empty()) return StripTrailingSlashes(value);
    }
    return Root() + "/drives/c/programdata";
}

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    // readlink adds no terminator, so the string is built from the returned length; one byte is
    // held back from the buffer.
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return std::string();
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string Join(const std::string& a, const std::string& b) {
    // With either side empty, the other comes back unchanged with no "/" added.
    if (a.empty()) return b;
    if (b.empty()) return a;
    std::string left = a;
    while (!left.empty() && left.back() == '/') left.pop_back();
    size_t start = 0;
    while (start < b.size() && b[start] == '/') ++start;
    // Trailing slashes of a and leading slashes of b are dropped: Join("/a/", "/b") is "/a/b" and
    // Join("/", "b") is "/b".
    return left + "/" + b.substr(start);
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length of 3 keeps the NUL in the set; a bare literal would end before it.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool IsContainedRelativePath(const std::string& relative) {
    if (relative.empty() || relative.find('\0') != std::string::npos) return false;
    if (relative[0] == '/' || relative[0] == '\\' || HasDriveLetter(relative)) return false;
    for (const std::string& part : SplitComponents(relative)) {
        // Empty and "." parts pass; once absolute paths and drive letters are refused, only ".."
        // can climb out.
        if (part == "..") return false;
    }
    return true;
}

}  // namespace orvo::paths
