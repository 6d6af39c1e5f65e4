#include "platform/shared/token_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/helpers/files.h"

namespace orvo::tokens {

namespace {

std::atomic<void (*)()> g_beforePublish{nullptr};

// Gives the temporary file its number. link() never replaces a name, so a
// number is taken by exactly one writer; where the file system has no hard
// links, a rename that refuses to replace does the same.
int PublishAs(const std::string& temp, const std::string& path) {
    if (link(temp.c_str(), path.c_str()) == 0) {
        unlink(temp.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    return errno;
}

}  // namespace

void SetBeforePublishHook(void (*hook)()) { g_beforePublish.store(hook); }

PublishResult PublishTokenFile(const std::string& folder, const std::string& bytes) {
    PublishResult result;
    std::string temp = folder + ".tkn-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    bool written = fchmod(fd, 0600) == 0 && files::WriteAll(fd, bytes) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        // Never leave part of a login behind.
        unlink(temp.c_str());
        result.stage = PublishResult::Stage::Write;
        result.error = error;
        return result;
    }
    if (void (*hook)() = g_beforePublish.load()) hook();

    for (unsigned long long n = 1;; ++n) {
        const std::string id = std::to_string(n);
        const std::string path = folder + "tkn." + id;
        if (files::Exists(path)) continue;
        const int failed = PublishAs(temp, path);
        if (failed == EEXIST) continue;
        if (failed != 0) {
            unlink(temp.c_str());
            result.error = failed;
            return result;
        }
        result.stage = PublishResult::Stage::Done;
        result.id = id;
        return result;
    }
}

}  // namespace orvo::tokens
