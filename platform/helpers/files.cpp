/*
 * Gathers the file-system helpers: path tests through stat or lstat, writes and reads that loop
 * over short transfers and EINTR, folder creation, and resolution of symbolic links to the file a
 * write reaches. AtomicFile writes into a locked temp file beside the link-resolved target and, on
 * commit, syncs it, sets its mode, renames it over the target and syncs the folder.
 * SweepAbandonedFiles removes old temp files matching the same pattern only when it can take their
 * lock, so a writer still holding one is passed by. ReadFileWithin reads a regular file under a
 * size limit, optionally vetting its head first.
 */
#include "platform/helpers/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace orvo::files {

namespace {

constexpr int kMaxLinkHops = 40;  // the kernel's own limit

std::string Join(const std::string& folder, const std::string& name) {
    // An empty or "." folder gives the bare name, so a relative link target in the current folder
    // stays relative.
    if (folder.empty() || folder == ".") return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool StatPath(const std::string& path, bool followLinks, struct stat* st) {
    // An empty path fails without a system call.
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

// "a/b" gives "a", "/x" gives "/", "x" gives ".", and "a/" gives "a".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const void* data, size_t size, size_t* written) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that accepts nothing is taken as a full disk, so the caller still finds a
            // cause in errno.
            if (n == 0) errno = ENOSPC;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Added to, not set, so a caller can total several calls; on failure it counts the bytes that
    // did land.
    if (written) *written += done;
    return ok;
}

bool WriteAll(int fd, const std::string& bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

bool MakeFolders(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    if (IsFolder(path)) return true;
    size_t pos = 0;
    // Each prefix ending before a "/" is made in turn: "/a/b/c" tries "/a", "/a/b" and "/a/b/c";
    // searching from pos + 1 skips the slash just found.
    while (pos != std::string::npos) {
        const size_t next = path.find('/', pos + 1);
        const std::string partial = path.substr(0, next);
        if (!partial.empty() && partial != "/" && !IsFolder(partial)) {
            // EEXIST is tolerated for a folder made meanwhile; the final IsFolder still fails when
            // something other than a folder stands in the way.
            if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
        }
        pos = next;
    }
    return IsFolder(path);
}

// A relative link target is taken from the link's own folder: "/etc/x" naming "../y" continues at
// "/etc/../y". A path that is missing, not a link, or unreadable as one ends the walk there;
// kMaxLinkHops links without an end give "".
std::string WriteTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = readlink(current.c_str(), buffer.data(), PATH_MAX);
        if (n <= 0) return current;
        // readlink adds no terminator, so the length comes from its return value.
        const std::string target(buffer.data(), static_cast<size_t>(n));
        current = target[0] == '/' ? target : Join(FolderOf(current), target);
    }
    return std::string();
}

namespace {

// The umask without changing it (umask(2) can only be read by setting it,
// which races with other threads creating files).
bool ReadUmask(unsigned* mask) {
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0) return false;
    buffer[n] = '\0';
    const char* line = std::strstr(buffer, "\nUmask:");
    if (!line) return false;
    *mask = static_cast<unsigned>(std::strtoul(line + 7, nullptr, 8)) & 0777;
    return true;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SyncFolder(const std::string& folder) {
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // Best effort: failures to open or sync the folder are ignored.
        fsync(dir);
        close(dir);
    }
}

}  // namespace

unsigned NewFileMode() {
    unsigned mask = 0;
    if (!ReadUmask(&mask)) {
        // Without /proc the mask can only be read by setting it, so it is set and put back at
        // once.
        mask = umask(022);
        umask(mask);
    }
    // With a mask of 022 this gives 0644.
    return 0666 & ~mask;
}

AtomicFile::AtomicFile(const std::string& path, const std::string& tempPattern) {
    // Replacing a link by a regular file would cut off the file it names.
    target_ = WriteTarget(path);
    // A link loop leaves fd_ at -1 and errno at ELOOP, so ok() reports false.
    if (target_.empty()) {
        errno = ELOOP;
        return;
    }
    // By default a hidden ".name.tmp-XXXXXX" beside the target; mkostemp replaces the six X's in
    // place, so temp holds the real name afterwards.
    const std::string pattern = tempPattern.empty() ? "." + BaseName(target_) + ".tmp-XXXXXX" : tempPattern;
    std::string temp = Join(FolderOf(target_), pattern);
    // mkostemp creates the file 0600: a copy cut off half-way is never readable by others.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return;
    // The lock's result is not checked; while this descriptor stays open the lock makes
    // SweepAbandonedFiles pass the file by.
    flock(fd, LOCK_EX | LOCK_NB);
    fd_ = fd;
    temp_ = temp;
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard() {
    if (fd_ < 0) return;
    // errno is saved so the caller sees the cause of the failure, not what unlink or close left
    // behind.
    const int saved = errno;
    unlink(temp_.c_str());
    close(fd_);
    fd_ = -1;
    errno = saved;
}

bool AtomicFile::Commit() { return Finish(true, 0); }

bool AtomicFile::Commit(unsigned mode) { return Finish(false, mode); }

bool AtomicFile::Finish(bool keepMode, unsigned mode) {
    if (fd_ < 0) return false;
    if (keepMode) {
        struct stat st {};
        // Keeping the mode copies the permission bits, set-id bits included, of an existing
        // regular target; otherwise the file gets the mode a new file would get under the umask.
        mode = stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : NewFileMode();
    }
    // The mode is given only once every byte is on disk.
    bool ok = fsync(fd_) == 0 && fchmod(fd_, mode) == 0 && rename(temp_.c_str(), target_.c_str()) == 0;
    // Any failed step removes the temp file; the target has not been touched.
    if (!ok) {
        Discard();
        return false;
    }
    close(fd_);  // the lock goes with it
    // With fd_ at -1 the destructor's Discard does nothing, leaving the committed file alone.
    fd_ = -1;
    // The rename itself must survive a crash too.
    SyncFolder(FolderOf(target_));
    return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
    AtomicFile file(path);
    // Without a mode argument the existing file's mode is kept.
    return file.ok() && WriteAll(file.fd(), bytes) && file.Commit();
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, unsigned mode) {
    AtomicFile file(path);
    return file.ok() && WriteAll(file.fd(), bytes) && file.Commit(mode);
}

bool MatchesTempPattern(std::string_view name, std::string_view pattern) {
    constexpr std::string_view kMark = "XXXXXX";
    // The pattern must end in "XXXXXX"; a name matches with the same length, the same fixed prefix
    // and only letters or digits after it, so ".cfg.tmp-a1B2c3" matches ".cfg.tmp-XXXXXX".
    if (pattern.size() < kMark.size() || pattern.substr(pattern.size() - kMark.size()) != kMark) return false;
    const size_t fixed = pattern.size() - kMark.size();
    if (name.size() != pattern.size() || name.substr(0, fixed) != pattern.substr(0, fixed)) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(fixed), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Returns how many files were removed, 0 when the folder cannot be opened. Only regular files,
// judged by lstat so links are passed over, last modified at least minAgeSeconds ago are
// considered.
int SweepAbandonedFiles(const std::string& folder, const std::string& tempPattern, int minAgeSeconds) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    const time_t now = time(nullptr);
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!MatchesTempPattern(name, tempPattern)) continue;
        const std::string path = Join(folder, name);
        struct stat named {};
        if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
        if (now - named.st_mtime < minAgeSeconds) continue;
        // O_NOFOLLOW refuses a link put in place after the lstat, and O_NONBLOCK keeps a FIFO put
        // there from blocking the open.
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        // Held by a live writer: its lock refuses ours. The name must still
        // be the file that was locked.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev && unlink(path.c_str()) == 0) {
            ++removed;
        }
        close(fd);
    }
    closedir(dir);
    return removed;
}

// On failure *bytes keeps its old content; a null bytes only tests that the file can be read.
bool ReadFile(const std::string& path, std::string* bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A regular file is read into one buffer of its size; what it has grown
    // by meanwhile, and what other files (pipes, devices) hold, comes on in
    // pieces behind it.
    std::string collected;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        collected.resize(static_cast<size_t>(st.st_size));
    }
    size_t filled = 0;
    char piece[65536];
    bool ok = true;
    for (;;) {
        // A file of 10 bytes at fstat that grows to 12 fills the buffer with the first read, then
        // 2 bytes arrive in piece and are appended, leaving filled at 12.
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
    if (ok && bytes) *bytes = std::move(collected);
    return ok;
}

namespace {

// Reads up to `size` bytes at `target`; false on a read error.
bool ReadUpTo(int fd, char* target, size_t size, size_t* got) {
    *got = 0;
    // Stops early at end of file; *got tells how much arrived.
    while (*got < size) {
        const ssize_t n = read(fd, target + *got, size - *got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        *got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Returns Missing when the path cannot be opened, NotRegular for anything but a regular file,
// Failed on a read error, Refused when head rejects the first bytes and TooLarge past limit; only
// on Ok is *bytes set.
BoundedRead ReadFileWithin(const std::string& path, size_t limit, std::string* bytes, size_t headBytes,
                           const std::function<bool(std::string_view)>& head) {
    // Non-blocking, so opening a pipe with no writer returns at once.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return BoundedRead::Missing;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return BoundedRead::NotRegular;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    std::string collected;
    size_t filled = 0;
    BoundedRead status = BoundedRead::Ok;
    if (head) {
        // head sees at most headBytes and never more than the file's size at fstat.
        collected.resize(static_cast<size_t>(std::min<uint64_t>(headBytes, size)));
        if (!ReadUpTo(fd, collected.data(), collected.size(), &filled)) status = BoundedRead::Failed;
        else if (!head(std::string_view(collected.data(), filled))) status = BoundedRead::Refused;
    }
    // The head check comes first, so a refused head is reported even for a file over the limit.
    if (status == BoundedRead::Ok && size > limit) status = BoundedRead::TooLarge;
    if (status == BoundedRead::Ok) {
        // The file's size now; one byte more shows that it grew past the limit.
        collected.resize(static_cast<size_t>(std::max<uint64_t>(size, filled)) + 1);
        size_t got = 0;
        if (!ReadUpTo(fd, collected.data() + filled, collected.size() - filled, &got)) status = BoundedRead::Failed;
        filled += got;
        if (status == BoundedRead::Ok && filled > limit) status = BoundedRead::TooLarge;
    }
    close(fd);
    if (status != BoundedRead::Ok) return status;
    // A file that grew but stays within the limit is read to what was there.
    collected.resize(filled);
    if (bytes) *bytes = std::move(collected);
    return status;
}

}  // namespace orvo::files
