#include "launcher/connection/update_hashing.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "launcher/connection/md5.h"
#include "launcher/connection/md5_lanes.h"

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
    if (threads == 0) threads = std::clamp(UsableProcessors(), 1u, 8u);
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
    auto work = [&] { md5_lanes::DigestTaken(paths, &next, &digests, lanes); };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (auto& thread : pool) thread.join();
    return digests;
}
