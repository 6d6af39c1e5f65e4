#include "launcher/connection/update_hashing.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "launcher/connection/md5.h"

std::vector<std::string> DigestFiles(const std::vector<std::string>& paths, unsigned threads) {
    std::vector<std::string> digests(paths.size());
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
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
