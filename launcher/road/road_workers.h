// The worker objects of the login road, behind one small interface so the
// road's decisions can be tested with recording fakes. RealRoadWorkers owns
// the real ones (at most one of each kind; a new one replaces the old) and
// has them report to the login form's event-target id.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ClientExecuter;
class Connection;
class DataDirectoryManager;
class Manifest;
class ManifestFetcher;
class ResourceUpdater;
class RunnerOptions;

class RoadWorkers {
public:
    virtual ~RoadWorkers() = default;

    // A ManifestFetcher for one login attempt, labelled with the session title.
    virtual void Fetch(const Connection& login, bool newPassword, const std::string& label) = 0;
    virtual void DeleteFetcher() = 0;

    // A ResourceUpdater for a parsed manifest (the previous one is deleted
    // first), started on its first phase with the update connection.
    virtual void StartUpdate(Manifest* manifest, const std::string& hostSession, const Connection& update) = 0;
    // The second phase; `skipSelfUpdate` after the user declined (or could
    // not start) the new kelvor: the fetch list is emptied first.
    virtual void ContinueUpdate(bool skipSelfUpdate) = 0;

    // The host's policy; false when it refused (its event follows).
    virtual bool CheckRequirements() = 0;

    // The DataDirectoryManager, created on first use.
    virtual bool IsCacheVersionCurrent(const std::string& manifestName, const std::string& version) = 0;
    virtual bool MoveExpiredCache(const std::string& manifestName, const std::string& version) = 0;
    virtual void StartBackgroundOperations() = 0;
    // Its background work reported completion.
    virtual void DeleteDataDirectoryManager() = 0;

    // A ClientExecuter for this start (the previous one is deleted first).
    virtual bool ExecuteClient(const Connection& connection, bool localHost, bool startupMode) = 0;

    // Whether an event object names the updater of this road (events of a
    // replaced one may still be queued).
    virtual bool IsCurrentUpdater(const void* eventObject) const = 0;
};

class RealRoadWorkers : public RoadWorkers {
public:
    RealRoadWorkers(uint32_t targetId, RunnerOptions& options);
    ~RealRoadWorkers() override;

    RealRoadWorkers(const RealRoadWorkers&) = delete;
    RealRoadWorkers& operator=(const RealRoadWorkers&) = delete;

    // The folder whose "bin" holds the client caches (default: the running
    // program's folder).
    void SetLauncherFolder(const std::string& folder) { launcherFolder_ = folder; }
    // How the data folder's encryption pass shows that it is busy; called
    // on its worker thread (none by default).
    void SetBusyIndicator(std::function<void(bool on)> indicator);

    void Fetch(const Connection& login, bool newPassword, const std::string& label) override;
    void DeleteFetcher() override;
    void StartUpdate(Manifest* manifest, const std::string& hostSession, const Connection& update) override;
    void ContinueUpdate(bool skipSelfUpdate) override;
    bool CheckRequirements() override;
    bool IsCacheVersionCurrent(const std::string& manifestName, const std::string& version) override;
    bool MoveExpiredCache(const std::string& manifestName, const std::string& version) override;
    void StartBackgroundOperations() override;
    void DeleteDataDirectoryManager() override;
    bool ExecuteClient(const Connection& connection, bool localHost, bool startupMode) override;
    bool IsCurrentUpdater(const void* eventObject) const override;

private:
    DataDirectoryManager& DataDirectory();

    uint32_t targetId_;
    RunnerOptions& options_;
    std::string launcherFolder_;
    std::unique_ptr<ManifestFetcher> fetcher_;
    std::unique_ptr<ResourceUpdater> updater_;
    std::unique_ptr<ClientExecuter> executer_;
    std::unique_ptr<DataDirectoryManager> dataDirectory_;
    bool backgroundStarted_ = false;
    std::function<void(bool on)> busyIndicator_;
};
