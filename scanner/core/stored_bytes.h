// Where the bytes of a loaded document stay while it is open: in memory
// (a container's stream), in the document's private copy of its file, or in
// the stream "Contents" of such a copy. Pages keep only where their image
// lies and read it again when it is shown, printed or exported.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace imbrel {

class StoredBytes {
public:
    virtual ~StoredBytes() = default;
    virtual uint64_t Size() const = 0;
    // Up to `length` bytes from `offset` into *out (fewer at the end).
    // False when the bytes cannot be read. Safe from any thread.
    virtual bool Read(uint64_t offset, size_t length, std::string* out) const = 0;
    // The file whose bytes these are, at the same offsets; -1 when they
    // are not one file's (memory, a compound file's stream).
    virtual int FileDescriptor() const { return -1; }
};

// `length` bytes at `offset` of the file `in` appended at the current
// position of `out`, in the kernel where the file systems allow it. False
// (errno set) when they could not all be copied.
bool CopyFileBytes(int in, uint64_t offset, uint64_t length, int out);

// A private file in the temporary folder, already without a name, that
// pages are appended to as they come (scanned, rotated, cropped): their
// pixels then wait on disk, not in memory, until the document is saved.
// Appends come from one thread; reads are safe from any.
class PageFile : public StoredBytes {
public:
    // Null (errno set) when no such file can be made.
    static std::shared_ptr<PageFile> Create();
    ~PageFile() override;
    uint64_t Size() const override { return size_.load(); }
    bool Read(uint64_t offset, size_t length, std::string* out) const override;
    int FileDescriptor() const override { return fd_; }
    // Where the bytes now lie; false when they could not all be written
    // (nothing of them counts then).
    bool Append(const std::string& bytes, uint64_t* offset);

private:
    explicit PageFile(int fd) : fd_(fd) {}
    int fd_;
    std::atomic<uint64_t> size_{0};
};

std::shared_ptr<const StoredBytes> BytesInMemory(std::string bytes);

// The whole file behind `fd`, which the object takes over and closes.
std::shared_ptr<const StoredBytes> BytesOfFile(int fd);

// Copies the file at `from` into `toFd` the cheapest way the file systems
// allow: a shared-extent clone, then an in-kernel copy, then plain reads.
// False with errno set.
bool CopyFileInto(const std::string& from, int toFd);
// The same from the file open at `in`.
bool CopyFileInto(int in, int toFd);

// A private copy of the file at `from` in the temporary folder, already
// without a name: the descriptor (read-only) is all that is left of it.
// -1 with errno set on failure.
int CreatePrivateCopy(const std::string& from);

}  // namespace imbrel
