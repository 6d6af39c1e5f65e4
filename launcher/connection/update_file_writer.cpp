#include "launcher/connection/update_file_writer.h"

#include <fcntl.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/process.h"

namespace {

constexpr const char* kTempMark = ".part-";

// Not orvo::files::AtomicFile, which syncs the file and its folder at each
// commit: an update puts thousands of files in place, and a sync for each
// would cost more than the update itself. A cache file is worth no sync:
// every update checks the cache against the manifest's digests, so one that
// a crash left short is fetched again. The name carries the run's pid (see
// IsDeadRunsTemp), and the folder is made only when missing.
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
    const size_t slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string pattern = (folder.empty() ? std::string() : folder + "/") + "." + base + kTempMark +
                                std::to_string(getpid()) + "-XXXXXX";
    std::string path = pattern;
    int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && !folder.empty()) {
        // The folder is made only when missing: once per folder, not per file.
        if (!orvo::paths::MakeFolders(folder, 0777)) return -1;
        path = pattern;
        fd = mkostemp(path.data(), O_CLOEXEC);
    }
    if (fd >= 0) *tempPath = std::move(path);
    return fd;
}

namespace {

// A temporary file of this writer whose run has ended: exactly the name
// CreateTempBeside makes (".<name>.part-<pid>-XXXXXX"), with the pid of a
// process that no longer exists, or the one older versions made without a
// pid (".<name>.part-XXXXXX"). A name merely alike is someone else's.
bool IsDeadRunsTemp(std::string_view name) {
    const size_t mark = name.rfind(kTempMark);
    // A dot, then a name of at least one character.
    if (mark == std::string_view::npos || mark < 2 || name[0] != '.') return false;
    const std::string_view tail = name.substr(mark + std::strlen(kTempMark));
    if (orvo::files::MatchesTempPattern(tail, "XXXXXX")) return true;  // the older form
    const size_t dash = tail.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 9 || tail[0] == '0') return false;
    if (!std::all_of(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(dash),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    if (!orvo::files::MatchesTempPattern(tail.substr(dash + 1), "XXXXXX")) return false;
    const int pid = std::stoi(std::string(tail.substr(0, dash)));
    if (pid == getpid()) return false;
    return !orvo::process::IsRunning(pid);
}

}  // namespace

size_t RemoveLeftoverTemps(const std::string& folder) {
    // A walk that looks at an entry's details only when its name or type
    // asks for it (a directory, or a temporary file's name): a cache of
    // 20,000 files is otherwise 20,000 stat calls at every update. Links
    // are not followed and other file systems not entered.
    struct stat top {};
    if (folder.empty() || lstat(folder.c_str(), &top) != 0 || !S_ISDIR(top.st_mode)) return 0;
    size_t removed = 0;
    std::vector<std::string> folders{folder};
    while (!folders.empty()) {
        const std::string current = std::move(folders.back());
        folders.pop_back();
        DIR* dir = opendir(current.c_str());
        if (!dir) continue;
        while (const dirent* item = readdir(dir)) {
            const char* name = item->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            const bool leftover = IsDeadRunsTemp(name);
            const unsigned char type = item->d_type;
            if (type != DT_DIR && type != DT_UNKNOWN && !(leftover && type == DT_REG)) continue;
            struct stat st {};
            if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                if (st.st_dev == top.st_dev) folders.push_back(current + "/" + name);
            } else if (S_ISREG(st.st_mode) && leftover && unlinkat(dirfd(dir), name, 0) == 0) {
                ++removed;
            }
        }
        closedir(dir);
    }
    return removed;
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
        if (n < 0 || !orvo::files::WriteAll(temp.fd(), buffer.data(), static_cast<size_t>(n), &result.written)) {
            close(in);
            result.outcome = result.written == 0 ? WriteOutcome::kWriteFailed : WriteOutcome::kShortWrite;
            return result;
        }
    }
    close(in);
    result.outcome = temp.Commit(target, mode) ? WriteOutcome::kWritten : WriteOutcome::kCannotCreate;
    return result;
}
