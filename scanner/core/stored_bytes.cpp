/*
 * Implements the byte sources that loaded documents and page files rest on, and the file copies
 * that feed them. MemoryBytes holds a string. FileBytes and PageFile read a descriptor through
 * ReadAt, which clamps every read to a recorded size, so bytes past it are never seen. PageFile
 * writes each append beyond its recorded size and moves the size only afterwards, so readers on
 * other threads see only whole appends. Copies try a reflink clone first, then copy_file_range,
 * and fall back to pread and write when the kernel or the file systems refuse the in-kernel copy.
 */
#include "scanner/core/stored_bytes.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/winapi/temp_files.h"


namespace imbrel {

namespace {

class MemoryBytes : public StoredBytes {
public:
    explicit MemoryBytes(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool Read(uint64_t offset, size_t length, std::string* out) const override {
        out->clear();
        // An offset equal to the size is allowed and reads nothing; assign itself cuts the length
        // at the string's end.
        if (offset > bytes_.size()) return false;
        out->assign(bytes_, static_cast<size_t>(offset), length);
        return true;
    }

private:
    std::string bytes_;
};

// Up to `length` bytes at `offset` of the first `size` bytes of `fd`.
bool ReadAt(int fd, uint64_t size, uint64_t offset, size_t length, std::string* out) {
    out->clear();
    if (offset > size) return false;
    // The length is cut at the recorded size: with size 100, offset 90 and length 50, 10 bytes are
    // read.
    if (length > size - offset) length = static_cast<size_t>(size - offset);
    out->resize(length);
    size_t done = 0;
    while (done < length) {
        ssize_t n = pread(fd, out->data() + done, length - done, static_cast<off_t>(offset + done));
        // EINTR retries. End of file or an error stops the loop, and the shortened result returns
        // false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    out->resize(done);
    return done == length;
}

class FileBytes : public StoredBytes {
public:
    explicit FileBytes(int fd) : fd_(fd) {
        struct stat st {};
        // A failed fstat or an empty file leaves the size at 0: a read at offset 0 then returns
        // nothing, and any later offset fails.
        if (fstat(fd_, &st) == 0 && st.st_size > 0) size_ = static_cast<uint64_t>(st.st_size);
    }
    // The object owns the descriptor and closes it when it is destroyed.
    ~FileBytes() override { close(fd_); }
    uint64_t Size() const override { return size_; }
    int FileDescriptor() const override { return fd_; }
    bool Read(uint64_t offset, size_t length, std::string* out) const override {
        return ReadAt(fd_, size_, offset, length, out);
    }

private:
    const int fd_;
    uint64_t size_ = 0;
};

// The bytes of `in` into `out` (both at offset 0), in the kernel where it
// can; plain reads and writes where the file systems do not allow that.
bool CopyRange(int in, int out, off_t size) {
    // Emptied only when it holds bytes: ext4 takes a truncation to nothing
    // as a file being replaced and writes all of it out when it is closed,
    // which a fresh temporary copy must not pay for.
    struct stat st {};
    if (fstat(out, &st) != 0) return false;
    if (st.st_size != 0 && ftruncate(out, 0) != 0) return false;
    off_t done = 0;
    while (done < size) {
        // Explicit positions are passed, so neither descriptor's file offset moves and the plain
        // copy below can resume at done.
        off_t inPos = done, outPos = done;
        ssize_t n = copy_file_range(in, &inPos, out, &outPos, static_cast<size_t>(size - done), 0);
        if (n < 0 && errno == EINTR) continue;
        // These errors mean the in-kernel copy is refused, for example across file systems. The
        // loop stops and the plain copy continues from done.
        if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) break;
        if (n < 0) return false;
        if (n == 0) return true;  // the file got shorter meanwhile
        done += n;
    }
    // The plain copy reads until end of file rather than up to size, so bytes added after the
    // fstat are copied too.
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = pread(in, buffer, sizeof buffer, done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t written = 0; written < n;) {
            ssize_t w = pwrite(out, buffer + written, static_cast<size_t>(n - written), done + written);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            written += w;
        }
        done += n;
    }
}

}  // namespace

bool CopyFileBytes(int in, uint64_t offset, uint64_t length, int out) {
    off_t from = static_cast<off_t>(offset);
    uint64_t left = length;
    while (left > 0) {
        // out gets no position pointer, so the bytes land at out's file position and advance it.
        // from tracks the source position for the fallback.
        ssize_t n = copy_file_range(in, &from, out, nullptr, static_cast<size_t>(left), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) break;
        if (n < 0) return false;
        // A source that ends before the range does is an error here, unlike CopyRange, which
        // counts it as success.
        if (n == 0) {
            errno = EIO;  // the file ends before the range does
            return false;
        }
        left -= static_cast<uint64_t>(n);
    }
    char buffer[1 << 16];
    while (left > 0) {
        // Each pass reads at most 64 KiB and carries on where the kernel copy stopped.
        ssize_t n = pread(in, buffer, static_cast<size_t>(std::min<uint64_t>(left, sizeof buffer)), from);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        for (ssize_t written = 0; written < n;) {
            // write, not pwrite, keeps appending at out's current position, just as the kernel
            // copy did.
            ssize_t w = write(out, buffer + written, static_cast<size_t>(n - written));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            written += w;
        }
        from += n;
        left -= static_cast<uint64_t>(n);
    }
    return true;
}

std::shared_ptr<PageFile> PageFile::Create() {
    std::string path = orvo::temp::TempFolder() + "orvXXXXXX";
    // mkstemp fills in the XXXXXX of path. Unlinking at once leaves the file reachable only
    // through fd, and it disappears when fd is closed.
    const int fd = mkstemp(path.data());
    if (fd < 0) return nullptr;
    unlink(path.c_str());
    return std::shared_ptr<PageFile>(new PageFile(fd));
}

PageFile::~PageFile() { close(fd_); }

bool PageFile::Read(uint64_t offset, size_t length, std::string* out) const {
    return ReadAt(fd_, size_.load(), offset, length, out);
}

bool PageFile::Append(const std::string& bytes, uint64_t* offset) {
    // The bytes go beyond the current size first. size_ moves only after all of them landed, so a
    // concurrent Read never sees part of an append. After a failed append the size is unchanged,
    // and the next append writes over the partial bytes.
    const uint64_t at = size_.load();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    *offset = at;
    size_ = at + bytes.size();
    return true;
}

std::shared_ptr<const StoredBytes> BytesInMemory(std::string bytes) {
    return std::make_shared<MemoryBytes>(std::move(bytes));
}

std::shared_ptr<const StoredBytes> BytesOfFile(int fd) { return std::make_shared<FileBytes>(fd); }

bool CopyFileInto(int in, int toFd) {
    struct stat st {};
    // A source that is not a regular file fails: a directory gives EISDIR, otherwise errno stays
    // as it is, or becomes EINVAL when it is zero.
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : errno ? errno : EINVAL;
        return false;
    }
    // FICLONE shares extents when both files lie on one file system that supports it; any failure
    // of the clone falls back to CopyRange.
    return ioctl(toFd, FICLONE, in) == 0 || CopyRange(in, toFd, st.st_size);
}

bool CopyFileInto(const std::string& from, int toFd) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    bool ok = CopyFileInto(in, toFd);
    // errno is saved across close, so the caller sees the copy's error rather than close's.
    const int err = errno;
    close(in);
    errno = err;
    return ok;
}

int CreatePrivateCopy(const std::string& from) {
    std::string path = orvo::temp::TempFolder() + "orvXXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return -1;
    // As in PageFile::Create, the name is removed at once and only the descriptor is left.
    unlink(path.c_str());
    // On a failed copy the temporary descriptor is closed and errno keeps the copy's error.
    if (!CopyFileInto(from, fd)) {
        const int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

}  // namespace imbrel
