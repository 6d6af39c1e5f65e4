// Small file helpers every part of the system needs, in one place: tests of
// what a path is, whole writes and reads, and the atomic replace that keeps a
// file whole when anything fails half-way.
#pragma once

#include <cstddef>
#include <string>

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

// Writes every byte, continuing after short writes and EINTR.
bool WriteAll(int fd, const void* data, size_t size);
bool WriteAll(int fd, const std::string& bytes);

// Creates the folder and its missing parents with the given mode.
bool MakeFolders(const std::string& path, unsigned mode = 0755);

// Where a write to `path` lands: the path itself, or, when it is a symbolic
// link (or a chain of them), the file the last link names. "" for a loop.
std::string WriteTarget(const std::string& path);

// Writes a file atomically: temp file in the same folder, fsync, rename.
// A symbolic link is written through to its target and stays a link. The
// file gets `mode`; on any failure the old file is untouched and the temp
// file is removed.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, unsigned mode = 0644);

// The same for a file written in pieces: they go to a temp file beside the
// target (Fd()), and Commit() syncs it and renames it over the target. Until
// then the target is untouched; a writer destroyed without a successful
// Commit() removes its temp file.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path, unsigned mode = 0644);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False when no temp file could be made.
    bool Ok() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    bool Commit();

private:
    void Abandon();
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    unsigned mode_;
};

// Reads a whole file; false when it cannot be opened or read.
bool ReadFile(const std::string& path, std::string* bytes);

}  // namespace orvo::files
