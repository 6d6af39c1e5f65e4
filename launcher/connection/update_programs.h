// The programs an update starts: a run-marked file once it is written, and
// the unpacking tool for each ".7z" archive. Nothing that came from the
// host runs unless its MD5 matches the manifest. One program at a time:
// the GUI goes on meanwhile, and the caller's continuation follows on the
// delivering thread once the program has ended (the wait has no time limit).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "launcher/app/events.h"
#include "platform/winapi/process.h"

class Manifest;
struct ManifestEntry;

class UpdatePrograms : private EventTarget {
public:
    using TraceFn = std::function<void(bool toLogger, const std::string& text)>;
    // What kept a file from being run or unpacked.
    using FailureFn = std::function<void(const std::string& what)>;

    static constexpr const char* kUnpackTool = "7zdec.exe";

    // The manifest (not owned, may be null) names what may run.
    UpdatePrograms(const Manifest* manifest, TraceFn trace, FailureFn failed);
    ~UpdatePrograms();

    UpdatePrograms(const UpdatePrograms&) = delete;
    UpdatePrograms& operator=(const UpdatePrograms&) = delete;

    // Starts the file at `path` when `entry` marks it to run and it matches
    // the entry's digest: "true" runs it alone, any other run text is its
    // one argument. True when it started; `then` follows its end.
    bool RunIfMarked(const ManifestEntry& entry, const std::string& path, std::function<void()> then);
    // Unpacks the archives in order, each with the tool in its own folder
    // and that folder as the current one; `done` follows the last.
    void UnpackAll(std::vector<std::string> archives, std::function<void()> done);
    // A started program holds up whatever follows it.
    bool Running() const { return running_; }

private:
    void OnEvent(Event&) override {}
    void UnpackNext();
    bool StartUnpack(const std::string& archive, std::function<void(const orvo::process::WaitResult&)> then);
    bool UnpackSucceeded(const std::string& archive, const orvo::process::WaitResult& ended);
    void WaitFor(int pid, std::function<void(const orvo::process::WaitResult&)> then);
    void OnEnded(long serial, const orvo::process::WaitResult& ended);
    const ManifestEntry* EntryAt(const std::string& destination) const;

    const Manifest* manifest_;
    TraceFn trace_;
    FailureFn failed_;
    uint32_t id_;
    bool running_ = false;
    long serial_ = 0;
    std::function<void(const orvo::process::WaitResult&)> then_;
    std::deque<std::string> unpackQueue_;
    std::function<void()> unpacked_;
};
