#include "scanner/core/leased_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/temp_files.h"

namespace imbrel {

namespace {

class LeasedBytes;

// The lease's break reaches the process as this signal, with the file's
// descriptor; the handler only passes the descriptor to the watcher thread,
// which copies the file and gives the lease back.
int BreakSignal() { return SIGRTMIN + 4; }

int g_breaks[2] = {-1, -1};  // the pipe from the handler to the watcher

void OnBreak(int, siginfo_t* info, void*) {
    const int saved = errno;
    const int fd = info->si_fd;
    if (write(g_breaks[1], &fd, sizeof fd) < 0) {
        // Full pipe: the kernel ends the lease itself after its break time.
    }
    errno = saved;
}

class Watcher {
public:
    // Null when the signal is someone else's or no thread can be started.
    static Watcher* Get();
    void Add(int fd, LeasedBytes* file) {
        std::lock_guard lock(mutex_);
        files_[fd] = file;
    }
    void Remove(int fd) {
        std::lock_guard lock(mutex_);
        files_.erase(fd);
    }

private:
    void Run();
    std::mutex mutex_;  // held while a broken file is copied: its owner waits to close it
    std::map<int, LeasedBytes*> files_;
};

class LeasedBytes : public FileBytes {
public:
    LeasedBytes(int fd, Watcher* watcher) : FileBytes(fd), watcher_(watcher) {}
    ~LeasedBytes() override { watcher_->Remove(fd_); }
    // -1 once the bytes are lost, so that a save reads them through Read
    // and fails.
    int FileDescriptor() const override { return lost_ ? -1 : fd_; }
    bool Read(uint64_t offset, size_t length, std::string* out) const override {
        if (lost_) {
            out->clear();
            return false;
        }
        return FileBytes::Read(offset, length, out);
    }
    // Called by the watcher when someone is about to write the file: it is
    // still as it was read. The copy takes the descriptor's number in one
    // step, so that a read in progress finishes on the file and every later
    // one reads the copy; only then is the lease given back. (Closing the
    // file would not end it while a child forked meanwhile holds it too.)
    void TakePrivateCopy() {
        const int file = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        std::string path = orvo::temp::TempFolder() + "orvXXXXXX";
        const int copy = file < 0 ? -1 : mkstemp(path.data());
        if (copy >= 0) unlink(path.c_str());
        if (copy < 0 || !CopyFileBytes(fd_, 0, size_, copy) || dup3(copy, fd_, O_CLOEXEC) != fd_)
            lost_ = true;  // the writer must not wait for nothing: the pages now fail to read
        if (copy >= 0) close(copy);
        fcntl(file >= 0 ? file : fd_, F_SETLEASE, F_UNLCK);
        if (file >= 0) close(file);
    }

private:
    Watcher* watcher_;
    std::atomic<bool> lost_{false};
};

Watcher* Watcher::Get() {
    static Watcher* const watcher = []() -> Watcher* {
        struct sigaction old {};
        if (sigaction(BreakSignal(), nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
            old.sa_handler != SIG_DFL)
            return nullptr;
        // The handler must never wait on a full pipe.
        if (pipe2(g_breaks, O_CLOEXEC) != 0 || fcntl(g_breaks[1], F_SETFL, O_NONBLOCK) != 0) return nullptr;
        struct sigaction act {};
        act.sa_sigaction = OnBreak;
        act.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&act.sa_mask);
        if (sigaction(BreakSignal(), &act, nullptr) != 0) return nullptr;
        auto* made = new Watcher;  // lives as long as the process: leases may break until its end
        try {
            std::thread([made] { made->Run(); }).detach();
        } catch (const std::system_error&) {
            sigaction(BreakSignal(), &old, nullptr);
            delete made;
            return nullptr;
        }
        return made;
    }();
    return watcher;
}

void Watcher::Run() {
    for (;;) {
        int fd = -1;
        const ssize_t n = read(g_breaks[0], &fd, sizeof fd);
        if (n < 0 && errno == EINTR) continue;
        if (n != sizeof fd) return;
        std::lock_guard lock(mutex_);
        auto found = files_.find(fd);
        if (found == files_.end()) continue;  // closed meanwhile: its lease went with it
        found->second->TakePrivateCopy();
        files_.erase(found);
    }
}

}  // namespace

std::shared_ptr<const StoredBytes> LeasedFileBytes(int fd) {
    Watcher* watcher = Watcher::Get();
    if (!watcher) return nullptr;
    // The object's own descriptor of the same open file (the lease is the
    // open file's), known to the watcher before the lease is taken: it may
    // break at once.
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    auto bytes = std::make_shared<LeasedBytes>(own, watcher);
    watcher->Add(own, bytes.get());
    if (fcntl(own, F_SETSIG, BreakSignal()) != 0 || fcntl(own, F_SETLEASE, F_RDLCK) != 0) return nullptr;
    close(fd);
    return bytes;
}

}  // namespace imbrel
