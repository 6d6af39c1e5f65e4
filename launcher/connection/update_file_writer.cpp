#include "launcher/connection/update_file_writer.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"

namespace {

// Writes until done or an error; `*written` counts what went through.
bool WriteAllBytes(int fd, const char* data, size_t size, size_t* written) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        *written += static_cast<size_t>(n);
    }
    return true;
}

constexpr const char* kTempMark = ".part-";

class TempFile {
public:
    explicit TempFile(const std::string& target) { fd_ = CreateTempBeside(target, &path_); }
    ~TempFile() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    // Closes and renames over `target`; the temporary name is gone either way.
    bool Commit(const std::string& target, unsigned mode) {
        bool ok = fchmod(fd_, mode) == 0;
        ok = close(fd_) == 0 && ok;
        fd_ = -1;
        ok = ok && rename(path_.c_str(), target.c_str()) == 0;
        if (ok) path_.clear();
        return ok;
    }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace

int CreateTempBeside(const std::string& target, std::string* tempPath) {
    tempPath->clear();
    const std::string folder = orvo::files::FolderOf(target);
    if (!folder.empty() && !orvo::paths::MakeFolders(folder, 0777)) return -1;
    const size_t slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string path = (folder.empty() ? std::string() : folder + "/") + "." + base + kTempMark +
                       std::to_string(getpid()) + "-XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) *tempPath = std::move(path);
    return fd;
}

namespace {

// A temporary file of this writer whose run has ended: its name carries the
// pid of a process that no longer exists (or no pid, from older runs).
bool IsDeadRunsTemp(const char* name) {
    if (name[0] != '.') return false;
    const char* mark = std::strstr(name, kTempMark);
    if (!mark) return false;
    const char* digits = mark + std::strlen(kTempMark);
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '-' || pid <= 0) return std::strlen(digits) == 6;  // the older form
    if (pid == getpid()) return false;
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

size_t g_removed = 0;

int RemoveIfLeftover(const char* path, const struct stat* st, int type, struct FTW* where) {
    if (type == FTW_F && S_ISREG(st->st_mode) && IsDeadRunsTemp(path + where->base) && unlink(path) == 0) {
        ++g_removed;
    }
    return 0;
}

}  // namespace

size_t RemoveLeftoverTemps(const std::string& folder) {
    static std::mutex walking;
    std::lock_guard<std::mutex> hold(walking);
    g_removed = 0;
    if (!folder.empty()) nftw(folder.c_str(), RemoveIfLeftover, 16, FTW_PHYS | FTW_MOUNT);
    return g_removed;
}

WriteResult WriteFileReplacing(const std::string& path, std::string_view bytes, unsigned mode) {
    WriteResult result;
    TempFile temp(path);
    if (temp.fd() < 0) return result;
    if (!WriteAllBytes(temp.fd(), bytes.data(), bytes.size(), &result.written)) {
        result.outcome = result.written == 0 ? WriteOutcome::kWriteFailed : WriteOutcome::kShortWrite;
        return result;
    }
    result.outcome = temp.Commit(path, mode) ? WriteOutcome::kWritten : WriteOutcome::kCannotCreate;
    return result;
}

WriteResult CopyFileReplacing(const std::string& source, const std::string& target, unsigned mode) {
    WriteResult result;
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return result;
    TempFile temp(target);
    if (temp.fd() < 0) {
        close(in);
        return result;
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        if (n < 0 || !WriteAllBytes(temp.fd(), buffer.data(), static_cast<size_t>(n), &result.written)) {
            close(in);
            result.outcome = result.written == 0 ? WriteOutcome::kWriteFailed : WriteOutcome::kShortWrite;
            return result;
        }
    }
    close(in);
    result.outcome = temp.Commit(target, mode) ? WriteOutcome::kWritten : WriteOutcome::kCannotCreate;
    return result;
}
