#include "launcher/connection/update_hashing.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "launcher/connection/md5.h"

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
    if (threads <= 1) {
        for (size_t i = 0; i < paths.size(); ++i) digests[i] = wxMD5::DigestOfFile(paths[i]);
        return digests;
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < paths.size(); i = next++) digests[i] = wxMD5::DigestOfFile(paths[i]);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (auto& thread : pool) thread.join();
    return digests;
}
