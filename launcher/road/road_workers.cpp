/*
 * RealRoadWorkers builds each worker of the login road when the road asks for it, handing every
 * one the same event-target id and RunnerOptions so that their results come back to the login
 * form. The fetcher, updater and executer are held one of each kind, and asking for a new one
 * replaces the previous one. The DataDirectoryManager is created only on first use and gets the
 * current busy indicator. backgroundStarted_ records whether that manager's background work has
 * begun, and this decides whether the destructor destroys the manager or gives it up.
 */
#include "launcher/road/road_workers.h"

#include "launcher/app/connection.h"
#include "launcher/app/runner_options.h"
#include "launcher/connection/client_executer.h"
#include "launcher/connection/data_directory_manager.h"
#include "launcher/connection/manifest.h"
#include "launcher/connection/manifest_fetcher.h"
#include "launcher/connection/pc_requirements_check.h"
#include "launcher/connection/resource_updater.h"

RealRoadWorkers::RealRoadWorkers(uint32_t targetId, RunnerOptions& options)
    : targetId_(targetId), options_(options) {}

RealRoadWorkers::~RealRoadWorkers() {
    // A background thread that has not reported completion still uses its
    // manager: it is left to the end of the program.
    if (backgroundStarted_) (void)dataDirectory_.release();
}

void RealRoadWorkers::Fetch(const Connection& login, bool newPassword, const std::string& label) {
    // The new fetcher is built before the assignment destroys the previous one, so for a moment
    // both exist.
    fetcher_ = std::make_unique<ManifestFetcher>(targetId_, &options_, label);
    fetcher_->Fetch(&login, newPassword);
}

void RealRoadWorkers::DeleteFetcher() { fetcher_.reset(); }

void RealRoadWorkers::StartUpdate(Manifest* manifest, const std::string& hostSession, const Connection& update) {
    // The old updater is destroyed before the new one is built, so two never exist at once; its
    // already queued events are told apart by IsCurrentUpdater.
    updater_.reset();
    updater_ = std::make_unique<ResourceUpdater>(targetId_, manifest, &options_, hostSession);
    // The first phase gets the update connection; ContinueUpdate later passes none.
    updater_->Update(&update, false);
}

void RealRoadWorkers::ContinueUpdate(bool skipSelfUpdate) {
    // Without a started updater there is no second phase to run.
    if (!updater_) return;
    // The fetch list is emptied before Update runs, so the skipped self-update is not fetched.
    if (skipSelfUpdate) updater_->ClearFetchList();
    updater_->Update(nullptr, skipSelfUpdate);
}

// A short-lived checker; only its Check result survives the call.
bool RealRoadWorkers::CheckRequirements() { return PcRequirementsCheck(targetId_, &options_).Check(true); }

DataDirectoryManager& RealRoadWorkers::DataDirectory() {
    if (!dataDirectory_) {
        dataDirectory_ = std::make_unique<DataDirectoryManager>(&options_, targetId_);
        dataDirectory_->SetBusyIndicator(busyIndicator_);
        // A fresh manager has started nothing, so the destructor may destroy it.
        backgroundStarted_ = false;
    }
    return *dataDirectory_;
}

bool RealRoadWorkers::IsCacheVersionCurrent(const std::string& manifestName, const std::string& version) {
    return DataDirectory().IsCacheVersionCurrent(manifestName, version);
}

bool RealRoadWorkers::MoveExpiredCache(const std::string& manifestName, const std::string& version) {
    return DataDirectory().MoveExpiredCache(manifestName, version);
}

void RealRoadWorkers::SetBusyIndicator(std::function<void(bool on)> indicator) {
    busyIndicator_ = std::move(indicator);
    // An indicator set after the manager exists also reaches that manager.
    if (dataDirectory_) dataDirectory_->SetBusyIndicator(busyIndicator_);
}

void RealRoadWorkers::StartBackgroundOperations() {
    // The flag is set only when the start succeeded; otherwise the destructor still destroys the
    // manager.
    if (DataDirectory().StartBackgroundOperations()) backgroundStarted_ = true;
}

void RealRoadWorkers::DeleteDataDirectoryManager() {
    // After completion is reported, nothing uses the manager, so it is destroyed and the flag
    // cleared.
    dataDirectory_.reset();
    backgroundStarted_ = false;
}

bool RealRoadWorkers::ExecuteClient(const Connection& connection, bool localHost, bool startupMode) {
    executer_.reset();
    executer_ = std::make_unique<ClientExecuter>(targetId_, &options_, connection, localHost, startupMode);
    // With no folder set, the executer keeps its own default.
    if (!launcherFolder_.empty()) executer_->SetLauncherFolder(launcherFolder_);
    return executer_->Execute(true);
}

bool RealRoadWorkers::IsCurrentUpdater(const void* eventObject) const {
    // This compares addresses only; with no updater, every event object fails the test.
    return updater_ && eventObject == static_cast<const void*>(updater_.get());
}
