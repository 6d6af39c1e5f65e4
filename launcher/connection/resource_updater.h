// Brings the workstation's copy of the client software in line with a parsed
// Manifest. The login form drives it in two calls:
//   1. Update(login connection, false): fetches the host's runner
//      configuration "/usr1/conf/bvrunner.conf" and reports 3;
//   2. Update(nullptr, skip): purges files marked for removal, fetches a
//      newer kelvor alone (report 1), or verifies the cache by MD5, copies
//      matching files from the newest other cache, fetches what is still
//      missing, runs run-marked files, unpacks ".7z" archives with
//      "7zdec.exe" and reports 2.
// Everything runs on the delivering thread in event handlers; each fetch is one file
// connection of its own, at most kMaxConnections at once, started in list
// order, and what follows each reply happens in list order.
//
// Reports: EVT_RESOURCE_UPDATER_RESPONSE (id -1, the updater as event
// object) to the login form, the code as the event's integer:
//    1 a newer kelvor was fetched      text: path of the fetched copy
//    2 done: every file is current     text: empty
//    3 the runner configuration phase  text: local path of the stored file,
//      ended                                 or "" when the host had none
//   -2 the host refused a fetch        text: the host's payload text
//   -4 a file could not be fetched     text: the file's name
//   -5 the update ended incomplete     text: what is missing (files that
//      could not be fetched, verified, written or unpacked); no 2 follows
//
// Files that come from the host are written whole or not at all (temporary
// name, MD5 against the manifest, rename); nothing it sent is started unless
// its digest matches; destinations outside the cache (other than the
// workstation's own registry-named folders) are refused; the running program
// is never written or deleted.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "launcher/app/events.h"
#include "launcher/connection/cache_planner.h"
#include "launcher/connection/fetch_list.h"
#include "launcher/connection/manifest.h"
#include "launcher/connection/payload_spool.h"
#include "launcher/connection/update_fetch_pool.h"
#include "launcher/connection/update_file_writer.h"
#include "launcher/connection/update_programs.h"

class Connection;
class Message;
class RunnerOptions;
class WorkerPool;
struct InstallResult;

// The phases of an update: what to fetch, what a reply means for the
// cache, and in which order the results are reported. Its fetch
// connections are a FetchPool's, the programs it starts UpdatePrograms'.
class ResourceUpdater : private EventTarget, private FetchPool::Owner {
public:
    // Deletes an existing trace file and then traces into it; registers with
    // EventTargetHandler. Manifest and options are not owned.
    ResourceUpdater(uint32_t targetId, Manifest* manifest, RunnerOptions* options, const std::string& session);
    ~ResourceUpdater();

    ResourceUpdater(const ResourceUpdater&) = delete;
    ResourceUpdater& operator=(const ResourceUpdater&) = delete;

    // With a connection: its "user", "password" and "host" are used for the
    // fetches. The first call fetches the runner configuration; later calls
    // update the cache. `skipSelfUpdate`: the user declined the new kelvor.
    void Update(const Connection* connection, bool skipSelfUpdate);
    // The same with the values given directly (port 0 or below: 4000).
    void Update(const std::string& host, const std::string& user, const std::string& password, bool skipSelfUpdate);

    // Empties the fetch list and clears the skip flag (before the second
    // phase after the user declined a self update).
    void ClearFetchList();

    // Traces to the trace file when it existed at construction, and with
    // `toLogger` to the status bar and the run's log file.
    void Trace(bool toLogger, const std::string& text);

    uint32_t GetId() const { return id_; }
    bool IsServerConfigReceived() const { return serverConfigReceived_; }
    size_t GetFetchListSize() const;
    int GetOpenedCount() const { return pool_.GetOpenedCount(); }
    // The most fetch connections that were open at one time.
    int GetMostOpenAtOnce() const { return pool_.GetMostOpenAtOnce(); }

    // Tuning for tests and benchmarks.
    void SetMaxConnections(size_t count) { pool_.SetLimit(count); }
    void SetReconnectDelayMs(int milliseconds) { pool_.SetReconnectDelayMs(milliseconds); }

    static constexpr int kSelfUpdate = 1;
    static constexpr int kDone = 2;
    static constexpr int kServerConfig = 3;
    static constexpr int kRefused = -2;
    static constexpr int kNotFound = -4;
    static constexpr int kIncomplete = -5;

    static constexpr const char* kServerConfigName = "/usr1/conf/bvrunner.conf";
    static constexpr const char* kTraceFile = "c:\\temp\\runner_resource_updater.log";
    static constexpr size_t kMaxConnections = 16;
    static constexpr int kDefaultPort = 4000;

private:
    enum class Outcome { kPending, kInstalled, kNotFound, kDropped, kRefused, kRejected };

    // One file of the batch being fetched.
    struct Request {
        ManifestEntry* entry = nullptr;
        bool installing = false;  // its payload is being checked and written
        bool ran = false;         // its run-marked file has been started
        bool closed = false;      // its connection has ended
        Outcome outcome = Outcome::kPending;
        std::string text;    // the host's text of a refusal, why a file was rejected
        std::vector<std::string> written;  // destinations written
    };

    // Phases of the second call.
    void Purge();
    bool SelfUpdateNeeded();
    bool EntryNeedsFetching(ManifestEntry& entry);
    void PrepareFetchList();
    void Verify();
    void ReuseOtherCaches();
    std::string NewestOtherCache(const std::string& binFolder, const std::string& ownCache);
    void RunSecondPhase();
    void RunReusedThenFetch();
    void Finish();

    // Fetching: the pool's owner.
    void FetchAll();
    std::string OnOpening(size_t index, size_t count) override;
    void OnReply(size_t index, const Message& message) override;
    void OnClosed(size_t index, int reason) override;
    bool OnConnectFailed(size_t index, bool lastTry) override;
    bool OnRetryDue(size_t index) override;
    void HandOut(const std::vector<size_t>& indexes) override;
    // Its workers' continuations arrive as queued calls; it receives no event.
    void OnEvent(Event&) override {}

    // What a reply means.
    void ReceiveConfig(Request& request, const SpoolPtr& spool);
    void OnInstallDone(size_t index, uint64_t batch, InstallResult& result);
    void ApplyInstallResult(Request& request, InstallResult& result);
    // Asks the user to retry a failed write until it succeeds or is skipped;
    // each retry copies `source` (a whole copy of the file) again.
    bool RetryWrite(const std::string& path, const std::string& source, int64_t length, WriteResult failed);
    // Where a file's payload is written as it arrives: beside the first
    // destination it may go to ("" keeps small replies in memory).
    std::string SpoolBeside(const ManifestEntry& entry) const;
    void ContinueHandOut();
    void HandOutOne(Request& request);
    void CompleteBatch();
    void NoteArchive(const std::string& path);
    void RecordFailure(const std::string& what);

    bool IsInFetchList(const ManifestEntry* entry) const;
    void RemoveFromFetchList(const ManifestEntry* entry);
    void Report(int code, const std::string& text);

    uint32_t target_;
    uint32_t id_;
    Manifest* manifest_;
    RunnerOptions* options_;
    std::string session_;
    std::string host_;
    std::string user_;
    std::string password_;

    std::string tracePath_;
    bool tracing_ = false;
    FILE* traceFile_ = nullptr;

    bool serverConfigReceived_ = false;
    bool skipSelfUpdate_ = false;
    bool selfFetch_ = false;  // this batch fetches the new kelvor alone
    std::vector<std::string> problems_;  // what keeps this update from being done

    CachePlanner planner_;
    std::vector<CacheDecision> plan_;  // of the last verification
    ManifestEntry serverConfigEntry_;
    std::vector<std::string> archives_;

    mutable std::mutex listLock_;
    FetchList fetchList_;

    bool configPhase_ = false;
    std::vector<Request> requests_;  // of the pool's batch, by its index
    FetchPool pool_;
    UpdatePrograms programs_;
    std::unique_ptr<WorkerPool> installers_;
    std::deque<size_t> handOutQueue_;
    std::deque<std::pair<ManifestEntry*, std::string>> reusedToRun_;
};
