// Installing fetched files off the GUI thread: a few workers check each
// payload's MD5 against the manifest and write it to every destination it
// may go to, each write whole or not at all. The updater gets the results
// back by event and keeps everything that must happen in manifest order
// (and every question to the user) on its own thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/connection/manifest.h"
#include "launcher/connection/message.h"
#include "launcher/connection/payload_spool.h"
#include "launcher/connection/update_destinations.h"
#include "launcher/connection/update_file_writer.h"

struct InstallJob {
    ManifestEntry entry;       // a copy: workers share nothing with the GUI thread
    std::string cacheFolder;
    std::string programPath;
    SpoolPtr spool;            // the file as it arrived, finished
};

struct DestinationWrite {
    size_t index = 0;          // in the entry's destinations
    DestinationCheck check;
    WriteResult write;
};

struct InstallResult {
    bool digestMatches = false;
    std::string digest;        // of the payload
    std::vector<DestinationWrite> writes;  // one per destination, in order
    // A whole copy of the file for a retry the user may ask for: the
    // destination the spool became, or the spool itself.
    std::string source;
    int64_t length = 0;
    SpoolPtr spool;
};

// Checks the digest and puts the file at every allowed destination: copies
// for all but one, and the spool itself renamed into the one beside it (a
// missing manifest hash checks nothing). Safe on any thread.
InstallResult InstallPayload(InstallJob job);

// A fixed set of threads running tasks in submission order of start.
class WorkerPool {
public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();  // finishes every submitted task, then joins
    void Submit(std::function<void()> task);

private:
    void Run();
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
