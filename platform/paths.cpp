/*
 * Finds where the program keeps its files on a Unix host and maps Windows-style paths into that
 * tree, with small file helpers beside it. Root() takes ORVO_ROOT, else XDG_DATA_HOME or
 * HOME/.local/share joined with "orvo-system". Drive-lettered paths and the ProgramData fallback
 * are built under Root() + "/drives/". WriteFileAtomic publishes a file by temp file and rename.
 * The name checks keep relative paths from leaving the folder they are joined to.
 */
#include "platform/paths.h"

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

std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The size > 1 test keeps a lone root, so "///" becomes "/" and not an empty string.
std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool HasDriveLetter(const std::string& path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Both separators split, and empty components are kept: "a//b" gives {"a", "", "b"}, and "" gives
// {""}.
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

// write may take fewer bytes than asked, so the loop resumes at the offset reached; an interrupted
// call is retried.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// "a/b/c" gives "a/b", "/x" gives "/", and a bare "x" gives ".".
std::string ParentFolder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string Root() {
    std::string root = EnvOrEmpty("ORVO_ROOT");
    if (root.empty()) {
        std::string data = EnvOrEmpty("XDG_DATA_HOME");
        if (data.empty()) data = Join(HomeFolder(), ".local/share");
        root = Join(data, "orvo-system");
    }
    return StripTrailingSlashes(root);
}

// "C:\Temp\Foo.txt" becomes Root() + "/drives/c/temp/foo.txt". A path without a drive letter only
// has its backslashes turned, and its case is kept.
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
    mapped += static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
    for (const std::string& part : SplitComponents(windowsPath.substr(2))) {
        if (part.empty()) continue;
        mapped += '/';
        for (char c : part) mapped += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return mapped;
}

std::string HomeFolder() {
    std::string home = EnvOrEmpty("HOME");
    if (!home.empty()) return StripTrailingSlashes(home);
    // Without HOME the password database entry of the effective user is used; if that lookup
    // fails, "/" is returned.
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return StripTrailingSlashes(found->pw_dir);
    }
    return "/";
}

std::string ProfileFolder() {
    std::string profile = EnvOrEmpty("USERPROFILE");
    // USERPROFILE is used only when it names an existing folder, otherwise the home folder.
    if (IsFolder(profile)) return StripTrailingSlashes(profile);
    return HomeFolder();
}

std::string ProgramDataFolder() {
    for (const char* name : {"PROGRAMDATA", "ALLUSERSPROFILE"}) {
        std::string value = EnvOrEmpty(name);
        if (!value.empty()) return StripTrailingSlashes(value);
    }
    return Root() + "/drives/c/programdata";
}

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    // readlink does not terminate the text, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return std::string();
    return std::string(buffer.data(), static_cast<size_t>(n));
}

// Slashes at the seam are collapsed to one: "a/" and "/b" give "a/b". An empty side returns the
// other unchanged.
std::string Join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    std::string left = a;
    while (!left.empty() && left.back() == '/') left.pop_back();
    size_t start = 0;
    while (start < b.size() && b[start] == '/') ++start;
    return left + "/" + b.substr(start);
}

// Each prefix ending before a '/' is created in turn: "/x/y" makes "/x", then "/x/y". EEXIST is
// accepted because another process may create the folder between the check and mkdir.
bool MakeFolders(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    if (IsFolder(path)) return true;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        size_t next = path.find('/', pos + 1);
        partial = path.substr(0, next);
        if (!partial.empty() && partial != "/" && !IsFolder(partial)) {
            if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
        }
        pos = next;
    }
    return IsFolder(path);
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, unsigned mode) {
    std::string folder = ParentFolder(path);
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temp file sits in the target's own folder so that rename stays on one filesystem and
    // replaces the target in one step. mkstemp replaces the XXXXXX.
    std::string temp = Join(folder, "." + name + ".tmp-XXXXXX");
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
    // close runs even when an earlier step failed, so the descriptor is not left open.
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
    // On any failure the temp file is removed, and the target keeps its old content.
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // The rename itself must survive a crash too.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool ReadFile(const std::string& path, std::string* bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string collected;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        collected.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    // On failure *bytes is left untouched. A null bytes only tests that the file can be read.
    if (ok && bytes) *bytes = std::move(collected);
    return ok;
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length 3 puts the NUL into the set; a plain literal would end before it.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool IsContainedRelativePath(const std::string& relative) {
    if (relative.empty() || relative.find('\0') != std::string::npos) return false;
    // Absolute and drive-lettered paths are refused. A ".." component is refused anywhere, while
    // "." is allowed.
    if (relative[0] == '/' || relative[0] == '\\' || HasDriveLetter(relative)) return false;
    for (const std::string& part : SplitComponents(relative)) {
        if (part == "..") return false;
    }
    return true;
}

}  // namespace orvo::paths
