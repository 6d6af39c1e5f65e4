#include "launcher/connection/update_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

class TempFile {
public:
    explicit TempFile(const std::string& target) {
        const std::string folder = orvo::files::FolderOf(target);
        if (!folder.empty() && !orvo::paths::MakeFolders(folder, 0777)) return;
        const size_t slash = target.find_last_of('/');
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        path_ = (folder.empty() ? std::string() : folder + "/") + "." + base + ".part-XXXXXX";
        fd_ = mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0) path_.clear();
    }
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
