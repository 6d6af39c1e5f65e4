// MD5 of many files at once. The files are spread over a few threads; the
// digests come back in the order of the paths, so a caller that walks the
// results in manifest order sees exactly what a one-by-one walk would see.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "launcher/connection/md5_lanes.h"

// wxMD5::DigestOfFile of each path ("" for a missing file), in input order.
// `threads` 0 picks the number of processors it may use (at most 8); the
// calling thread is one of them.
std::vector<std::string> DigestFiles(const std::vector<std::string>& paths, unsigned threads = 0);

// Makes the threads DigestFiles and FileDigests use by default, with their
// buffers, and returns at once: called when a check of the cache is near
// (the login that brings the manifest), their start overlaps the wait for
// the host instead of delaying the digests. Kept threads that find no work
// end after a few seconds.
void PrepareFileDigests();

// The same for paths handed over one by one: the threads digest the first
// files while the caller is still working out the next ones.
class FileDigests : private md5_lanes::FileFeed {
public:
    // `expected`: about how many paths will come (it picks the threads and
    // how many files each digests side by side). `threads` as above.
    explicit FileDigests(size_t expected, unsigned threads = 0);
    // Waits for the threads.
    ~FileDigests() override;

    FileDigests(const FileDigests&) = delete;
    FileDigests& operator=(const FileDigests&) = delete;

    void Add(std::string path);
    // Waits for every digest; they come in the order of Add. Once only.
    std::vector<std::string> Finish();

private:
    Taken Take(bool wait, File* file) override;
    void Close(bool help);

    std::mutex lock_;
    std::condition_variable changed_;
    // Deques: taken elements stay where they are while more are added.
    std::deque<std::string> paths_;
    std::deque<std::string> digests_;
    size_t taken_ = 0;
    int lanes_ = 1;
    bool closed_ = false;
    unsigned running_ = 0;
};
