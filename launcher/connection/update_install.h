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
#include "launcher/connection/update_destinations.h"
#include "launcher/connection/update_file_writer.h"

class Message;

// Releases a received message when the last holder lets go.
struct MessageReleaser {
    void operator()(Message* message) const;
};
using HeldMessage = std::unique_ptr<Message, MessageReleaser>;

struct InstallJob {
    ManifestEntry entry;       // a copy: workers share nothing with the GUI thread
    std::string cacheFolder;
    std::string programPath;
    HeldMessage message;       // the reply whose payload is the file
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
    HeldMessage message;       // kept for a retry the user may ask for
};

// Checks the digest and writes every allowed destination (a missing
// manifest hash checks nothing). Safe on any thread.
InstallResult InstallPayload(InstallJob job);

// The MD5 of a message's payload.
std::string PayloadDigest(const Message& message);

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
