#include "launcher/connection/update_hashing.h"

#include <algorithm>
#include <chrono>

#include "platform/helpers/reused_threads.h"

namespace {

// Hashing threads are kept threads of their own (a stack size no other job
// asks for), which keep their lane buffers for the next check.
constexpr size_t kHashingStack = 1024 * 1024;

unsigned MostThreads() { return std::min(orvo::threads::UsableProcessors(), 8u); }

// Files one vector unit digests side by side (see md5_lanes.h).
constexpr size_t kGroupLanes = 8;

}  // namespace

void PrepareFileDigests() {
    // The caller digests too: one thread fewer.
    const unsigned threads = MostThreads() - 1;
    if (threads == 0) return;
    // Each job holds its thread until all have started, so that they are
    // distinct threads (a job that ended at once would leave its thread
    // idle for the next one). Not for long: a thread that could not be
    // made must not keep the others.
    struct Gate {
        std::mutex lock;
        std::condition_variable all;
        unsigned started = 0;
    };
    const auto gate = std::make_shared<Gate>();
    for (unsigned t = 0; t < threads; ++t) {
        orvo::threads::RunDetached(
            [gate, threads] {
                md5_lanes::PrepareThread();
                std::unique_lock<std::mutex> hold(gate->lock);
                if (++gate->started == threads) gate->all.notify_all();
                gate->all.wait_for(hold, std::chrono::milliseconds(200), [&] { return gate->started == threads; });
            },
            kHashingStack);
    }
}

std::vector<std::string> DigestFiles(const std::vector<std::string>& paths, unsigned threads) {
    FileDigests digests(paths.size(), threads);
    for (const std::string& path : paths) digests.Add(path);
    return digests.Finish();
}

FileDigests::FileDigests(size_t expected, unsigned threads) {
    if (expected == 0) return;
    if (threads == 0) {
        threads = MostThreads();
        if (expected >= 2 * kGroupLanes) {
            // Enough files that every thread fills a group of vector lanes:
            // a thread with fewer digests its files one at a time, for about
            // three times the processor time per byte, and on a busy machine
            // that time is what the check waits for.
            threads = static_cast<unsigned>(std::min<size_t>(threads, expected / kGroupLanes));
        } else if (expected <= 2 * threads) {
            // A few files, one thread each even beyond the processors: five
            // large files on four processors then end together at 5/4 of one
            // file's time, instead of the fifth starting when the others end.
            threads = static_cast<unsigned>(std::min<size_t>(expected, 8));
        }
    }
    threads = static_cast<unsigned>(std::min<size_t>(threads, expected));
    // Each thread digests several files side by side, but no more than
    // its share, so that every thread has some.
    lanes_ = static_cast<int>(std::min<size_t>((expected + threads - 1) / threads, 64));
    // The caller is the last of them: it digests beside the others once it
    // has handed over every path (in Finish) instead of waiting idle, and a
    // thread fewer is made, whose start on a busy machine can take longer
    // than the work it would do.
    --threads;
    const auto work = [this] {
        md5_lanes::DigestFed(this, lanes_);
        std::lock_guard<std::mutex> hold(lock_);
        --running_;
        changed_.notify_all();
    };
    for (unsigned t = 0; t < threads; ++t) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            ++running_;
        }
        if (!orvo::threads::RunDetached(work, kHashingStack)) {
            std::lock_guard<std::mutex> hold(lock_);
            --running_;
        }
    }
}

FileDigests::~FileDigests() { Close(false); }

void FileDigests::Add(std::string path) {
    std::lock_guard<std::mutex> hold(lock_);
    if (closed_) return;
    paths_.push_back(std::move(path));
    digests_.emplace_back();
    changed_.notify_one();
}

std::vector<std::string> FileDigests::Finish() {
    Close(true);
    return {std::make_move_iterator(digests_.begin()), std::make_move_iterator(digests_.end())};
}

// Ends the feed and waits for the threads; with `help` the caller first
// digests beside them what is left (all of it where no thread could be made).
void FileDigests::Close(bool help) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
        changed_.notify_all();
    }
    if (help) md5_lanes::DigestFed(this, lanes_);
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return running_ == 0; });
}

md5_lanes::FileFeed::Taken FileDigests::Take(bool wait, File* file) {
    std::unique_lock<std::mutex> hold(lock_);
    if (wait) changed_.wait(hold, [this] { return taken_ < paths_.size() || closed_; });
    if (taken_ < paths_.size()) {
        file->path = &paths_[taken_];
        file->digest = &digests_[taken_];
        ++taken_;
        return Taken::kFile;
    }
    return closed_ ? Taken::kEnded : Taken::kNotYet;
}
