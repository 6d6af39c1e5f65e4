#include "launcher/connection/update_hashing.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "launcher/connection/md5.h"
#include "launcher/connection/md5_lanes.h"
#include "platform/reused_threads.h"

namespace {

// The processors this process may run on (a restricted set when started
// under an affinity mask), not all the machine has: more hashing threads
// than that only take turns.
unsigned UsableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

}  // namespace

std::vector<std::string> DigestFiles(const std::vector<std::string>& paths, unsigned threads) {
    std::vector<std::string> digests(paths.size());
    if (threads == 0) {
        threads = std::clamp(UsableProcessors(), 1u, 8u);
        // A few files, one thread each even beyond the processors: five
        // large files on four processors then end together at 5/4 of one
        // file's time, instead of the fifth starting when the others end.
        if (paths.size() <= 2 * threads) threads = static_cast<unsigned>(std::min<size_t>(paths.size(), 8));
    }
    threads = std::min<unsigned>(threads, static_cast<unsigned>(paths.size()));
    std::atomic<size_t> next{0};
    // Each thread digests several files side by side, but no more than
    // its share, so that every thread has some.
    const int lanes = threads <= 1 ? static_cast<int>(paths.size())
                                   : static_cast<int>((paths.size() + threads - 1) / threads);
    if (threads <= 1) {
        md5_lanes::DigestTaken(paths, &next, &digests, lanes);
        return digests;
    }
    // On kept threads of their own (a stack size no other job asks for),
    // which keep their lane buffers for the next check.
    constexpr size_t kHashingStack = 1024 * 1024;
    std::mutex lock;
    std::condition_variable finished;
    unsigned running = threads;
    const auto work = [&] {
        md5_lanes::DigestTaken(paths, &next, &digests, lanes);
        std::lock_guard<std::mutex> hold(lock);
        --running;
        finished.notify_all();
    };
    for (unsigned t = 0; t < threads; ++t) {
        if (!orvo::threads::RunDetached(work, kHashingStack)) work();
    }
    std::unique_lock<std::mutex> hold(lock);
    finished.wait(hold, [&] { return running == 0; });
    return digests;
}
