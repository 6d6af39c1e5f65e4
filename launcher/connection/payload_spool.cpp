/*
 * Spools an incoming payload into a temporary file beside its destination, hashing each byte
 * written, and renames the file into place on Commit. The constructor creates the file and checks
 * free space, Write and Finish fill and close it, and every failure goes through Fail. Fail keeps
 * the first error and deletes the file, so later steps find fd_ below 0 and do nothing.
 */
#include "launcher/connection/payload_spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "launcher/connection/update_file_writer.h"
#include "platform/helpers/files.h"
#include "platform/helpers/text.h"

namespace {

// A process-wide reserve, read at each construction, so SetDiskReserve affects only spools made
// afterwards.
std::atomic<int64_t> g_reserve{PayloadSpool::kDiskReserve};

}  // namespace

void PayloadSpool::SetDiskReserve(int64_t bytes) { g_reserve = bytes; }

PayloadSpool::PayloadSpool(const std::string& besidePath, int64_t length) : beside_(besidePath), length_(length) {
    if (length < 0) {
        Fail("negative length");
        return;
    }
    fd_ = CreateTempBeside(besidePath, &path_);
    if (fd_ < 0) {
        Fail(std::string("cannot create a file beside ") + besidePath + ": " + std::strerror(errno));
        return;
    }
    struct statvfs disk {};
    if (fstatvfs(fd_, &disk) == 0) {
        // Free space is the blocks available to unprivileged users times the fragment size. With
        // 100 MB free and the 64 MB reserve, lengths up to 36 MB are accepted. When fstatvfs
        // fails, the size is not checked.
        const auto free = static_cast<int64_t>(disk.f_bavail) * static_cast<int64_t>(disk.f_frsize);
        if (length > free - g_reserve.load()) {
            refusedForSize_ = true;
            Fail("too large: " + std::to_string(length) + " bytes, the disk has " +
                 std::to_string(free > 0 ? free : 0) + " bytes free");
        }
    }
}

PayloadSpool::~PayloadSpool() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
}

void PayloadSpool::Fail(const std::string& error) {
    // Only the first error is kept, so the original cause survives later failures.
    if (error_.empty()) error_ = error;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!path_.empty()) unlink(path_.c_str());
    path_.clear();
}

void PayloadSpool::Write(const char* data, size_t size) {
    // Every byte offered is counted, even after a failure; an overrun past length_ fails the spool
    // before those bytes are hashed or written.
    written_ += static_cast<int64_t>(size);
    if (fd_ < 0) return;
    if (written_ > length_) {
        Fail("more bytes than announced");
        return;
    }
    md5_.Update(data, size);
    if (!orvo::files::WriteAll(fd_, data, size)) Fail(std::string("could not be written: ") + std::strerror(errno));
}

void PayloadSpool::Finish() {
    if (finished_) return;
    finished_ = true;
    if (fd_ < 0) return;
    // A short transfer deletes the file instead of keeping a partial one.
    if (written_ != length_) {
        Fail("cut short");
        return;
    }
    unsigned char digest[16];
    md5_.Final(digest);
    digest_ = orvo::text::Hex({reinterpret_cast<const char*>(digest), 16});
    // close can report write errors that surfaced late, so a failing close fails the spool too;
    // fd_ is set to -1 first so Fail does not close it again.
    if (close(fd_) != 0) {
        fd_ = -1;
        Fail(std::string("could not be written: ") + std::strerror(errno));
        return;
    }
    fd_ = -1;
}

// A spool is written while its bytes arrive, its destination decided only
// once its digest is known, and it is put in place without a sync, as any
// cache file (see update_file_writer.cpp): not an orvo::files::AtomicFile.
bool PayloadSpool::Commit(const std::string& target, unsigned mode) {
    // Requires a finished spool with no error whose file still exists. path_ is cleared only after
    // a successful rename, so the destructor then leaves the committed file alone.
    if (!finished_ || !IsOk() || path_.empty()) return false;
    if (chmod(path_.c_str(), mode) != 0) return false;
    if (rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
}
