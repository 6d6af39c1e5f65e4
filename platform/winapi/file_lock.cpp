/*
 * Tests for and takes whole-file advisory locks with open-file-description fcntl locks, never
 * waiting: F_OFD_SETLK fails at once when a conflicting lock is held.
 */
#include "platform/winapi/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

namespace orvo::files {

namespace {

bool Lock(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

bool CanOpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The read lock is only a probe. Closing fd drops it, so the answer reflects the moment of the
    // call.
    const bool free = Lock(fd, F_RDLCK);
    ::close(fd);
    return free;
}

int OpenWithWriteLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    if (!Lock(fd, F_WRLCK)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace orvo::files
