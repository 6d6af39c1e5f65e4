// The container's asynchronous data path: a control asks for the bytes
// behind a URL (a file path, a file: URL, or http/https through libcurl)
// and gets exactly one completion on the container's loop, failures
// included. Reads run on worker threads; a DataPath that goes away waits
// for its workers and drops their completions.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/container_loop.h"

namespace orvo::com {

struct DataResult {
    bool ok = false;
    std::string bytes;
    std::string error;  // why it failed, for traces
    long status = 0;    // http status; 0 for files
};

// The file a file: URL or a plain (Windows or local) path names; "" when the
// URL is of another scheme.
std::string LocalPathOfUrl(const std::string& url);

class DataPath {
public:
    explicit DataPath(EventLoop& loop);
    ~DataPath();
    DataPath(const DataPath&) = delete;
    DataPath& operator=(const DataPath&) = delete;

    // Reads at most `limit` bytes: a longer body or file, or one that never
    // ends, is a failure ("larger than N bytes") and its bytes are dropped.
    // Only regular files are read (no pipe or device).
    void Read(const std::string& url, size_t limit, std::function<void(const DataResult&)> done);

    // The work itself, synchronously (workers and tests).
    static DataResult Fetch(const std::string& url, size_t limit);

private:
    EventLoop& loop_;
    std::shared_ptr<bool> alive_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
};

}  // namespace orvo::com
