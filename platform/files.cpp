/*
 * POSIX file helpers: stat-based type tests, folder creation along a path, following symbolic
 * links to the file they name, an atomic whole-file write through a temporary file and a rename,
 * and a whole-file read. Paths are plain strings split at '/' with no normalisation. Failures come
 * back as false, or as an empty string from WriteTarget.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace orvo::files {

namespace {

constexpr int kMaxLinkHops = 40;  // the kernel's own limit

std::string Join(const std::string& folder, const std::string& name) {
    // An empty folder or "." gives the bare name, so the "." that FolderOf returns for a name
    // without a slash joins back cleanly. For example, Join(".", "a") gives "a" and Join("/", "a")
    // gives "/a".
    if (folder.empty() || folder == ".") return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool StatPath(const std::string& path, bool followLinks, struct stat* st) {
    if (path.empty()) return false;
    return (followLinks ? stat(path.c_str(), st) : lstat(path.c_str(), st)) == 0;
}

}  // namespace

bool IsFolder(const std::string& path, bool followLinks) {
    struct stat st {};
    return StatPath(path, followLinks, &st) && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path, bool followLinks) {
    struct stat st {};
    return StatPath(path, followLinks, &st) && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path, bool followLinks) {
    struct stat st {};
    return StatPath(path, followLinks, &st);
}

// Examples: "a/b" gives "a", "/a" gives "/" and "a" gives ".". A trailing slash is not stripped,
// so "a/b/" gives "a/b".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        // EINTR is retried. A zero-byte write counts as a failure, so the loop cannot spin
        // forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

bool MakeFolders(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    if (IsFolder(path)) return true;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 skips the slash just found, so each pass takes the next longer
        // prefix. For "/x/y" the passes check "/x" and then "/x/y"; for "a/b" they check "a" and
        // then "a/b".
        const size_t next = path.find('/', pos + 1);
        const std::string partial = path.substr(0, next);
        if (!partial.empty() && partial != "/" && !IsFolder(partial)) {
            // EEXIST is tolerated because the folder may appear between the check and mkdir. The
            // final IsFolder check still catches a non-folder in the way.
            if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
        }
        pos = next;
    }
    return IsFolder(path);
}

std::string WriteTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        // A path that is not a link, or that does not exist yet, is the write target as it stands.
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = readlink(current.c_str(), buffer.data(), PATH_MAX);
        if (n <= 0) return current;
        const std::string target(buffer.data(), static_cast<size_t>(n));
        // A relative link target is resolved against the link's own folder: a link "d/l" pointing
        // to "f" gives "d/f".
        current = target[0] == '/' ? target : Join(FolderOf(current), target);
    }
    // After 40 hops, whether from a loop or a chain that long, the empty result makes
    // WriteFileAtomic fail.
    return std::string();
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, unsigned mode) {
    // Replacing a link by a regular file would cut off the file it names.
    const std::string target = WriteTarget(path);
    if (target.empty()) return false;
    const std::string folder = FolderOf(target);
    const size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary file sits in the target's folder, so the rename stays within one file system.
    // The leading dot hides it, and mkstemp replaces the X's with a unique suffix.
    std::string temp = Join(folder, "." + name + ".tmp-XXXXXX");
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // fchmod sets exactly the requested mode instead of the one mkstemp created the file with.
    // fsync puts the bytes on disk before the rename can make them visible under the target name.
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
    // close runs even after a failure so the descriptor is never leaked, and a close error also
    // fails the write.
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // The rename itself must survive a crash too.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool ReadFile(const std::string& path, std::string* bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A regular file is read into one buffer of its size; what it has grown
    // by meanwhile, and what other files (pipes, devices) hold, comes on in
    // pieces behind it.
    std::string collected;
    struct stat st {};
    // Only a regular file of known positive size gets a presized buffer. A file that reports size
    // zero is read in pieces.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        collected.resize(static_cast<size_t>(st.st_size));
    }
    size_t filled = 0;
    char piece[65536];
    bool ok = true;
    for (;;) {
        // Reads fill the presized buffer first, then continue in 64 KiB pieces appended behind it.
        // For example, a file sized at 100 bytes that has grown to 150 fills 100 bytes in place,
        // then appends 50.
        const bool inBuffer = filled < collected.size();
        char* target = inBuffer ? collected.data() + filled : piece;
        const size_t room = inBuffer ? collected.size() - filled : sizeof piece;
        const ssize_t n = read(fd, target, room);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        if (inBuffer) {
            filled += static_cast<size_t>(n);
        } else {
            collected.append(piece, static_cast<size_t>(n));
            filled = collected.size();
        }
    }
    close(fd);
    collected.resize(filled);  // a file that shrank meanwhile
    // On a read error, *bytes is left untouched; with a null bytes, the call only checks that the
    // file can be read.
    if (ok && bytes) *bytes = std::move(collected);
    return ok;
}

}  // namespace orvo::files
