// Small file helpers every part of the system needs, in one place: tests of
// what a path is, whole writes and reads, and the atomic replace that keeps a
// file whole when anything fails half-way.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orvo::files {

// What stands at a path. With followLinks a link counts as what it names
// (stat); without, a link is only a link (lstat), so a walk that must never
// leave its folder can tell.
bool IsFolder(const std::string& path, bool followLinks = true);
bool IsRegularFile(const std::string& path, bool followLinks = true);
// Anything at all; without followLinks a dangling link counts too.
bool Exists(const std::string& path, bool followLinks = false);

// The folder part of a path: "." without a "/", "/" for a file of the root.
std::string FolderOf(const std::string& path);

// Writes every byte, continuing after short writes and EINTR. On failure
// errno says why (ENOSPC when the system took no byte); `*written`, when
// given, counts the bytes that went through either way.
bool WriteAll(int fd, const void* data, size_t size, size_t* written = nullptr);
bool WriteAll(int fd, const std::string& bytes);

// Creates the folder and its missing parents with the given mode.
bool MakeFolders(const std::string& path, unsigned mode = 0755);

// Where a write to `path` lands: the path itself, or, when it is a symbolic
// link (or a chain of them), the file the last link names. "" for a loop.
std::string WriteTarget(const std::string& path);

// A file written under a private name beside its destination and put in
// place whole. The temporary file is 0600 from its creation and holds an
// exclusive lock (flock) while this object lives, so a sweep tells a write
// in progress from one whose process died. Commit syncs it, gives it its
// mode and renames it over the destination (a symbolic link is written
// through to its target and stays a link); without a commit the destructor
// removes it.
class AtomicFile {
public:
    // `tempPattern`: the temporary file's name in the destination's folder,
    // ending in "XXXXXX"; by default "." + the file's name + ".tmp-XXXXXX".
    explicit AtomicFile(const std::string& path, const std::string& tempPattern = "");
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False when the temporary file could not be made (errno tells why).
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& TempPath() const { return temp_; }

    // Without a mode the file keeps the mode of the file it replaces, and a
    // new file gets 0666 less the umask; with one it gets exactly that.
    bool Commit();
    bool Commit(unsigned mode);

private:
    bool Finish(bool keepMode, unsigned mode);
    void Discard();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
};

// Writes a file atomically through AtomicFile. On any failure the old file
// is untouched and no temporary file is left. Without a mode a replaced
// file keeps its mode and a new one follows the umask; with one (a private
// file: 0600) the file gets exactly that mode.
bool WriteFileAtomic(const std::string& path, const std::string& bytes);
bool WriteFileAtomic(const std::string& path, const std::string& bytes, unsigned mode);

// The mode a new file gets: 0666 less the process's umask.
unsigned NewFileMode();

// Whether `name` is one mkostemp makes from `pattern`: the pattern with its
// closing "XXXXXX" as six letters or digits.
bool MatchesTempPattern(std::string_view name, std::string_view pattern);

// Removes the regular files of `folder` that AtomicFile makes from
// `tempPattern` (see MatchesTempPattern; any other name stays, however
// alike), that no process holds (an AtomicFile whose process died) and that
// were last written at least `minAgeSeconds` ago (a file just made is
// locked a moment later). Answers how many went.
int SweepAbandonedFiles(const std::string& folder, const std::string& tempPattern, int minAgeSeconds = 10);

// Reads a whole file; false when it cannot be opened or read.
bool ReadFile(const std::string& path, std::string* bytes);

enum class BoundedRead {
    Ok,
    Missing,     // cannot be opened
    NotRegular,  // a folder, a pipe, a device: refused before a byte is read
    Refused,     // its first bytes were not what the caller reads
    TooLarge,    // more than the limit
    Failed,      // a read error
};

// Reads a regular file of at most `limit` bytes, for files named from
// outside: a pipe cannot block the reader, a device cannot feed it for
// ever, and a file whose size is over the limit is refused unread. When
// `head` is given it sees the first `headBytes` (the whole of a shorter
// file) and may refuse the file before the rest is read.
BoundedRead ReadFileWithin(const std::string& path, size_t limit, std::string* bytes, size_t headBytes = 0,
                           const std::function<bool(std::string_view)>& head = nullptr);

}  // namespace orvo::files
