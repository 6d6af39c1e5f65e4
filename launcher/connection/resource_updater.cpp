/*
 * Brings the cache in line with the manifest through a chain of phases that run in event handlers
 * and program callbacks. The first Update fetches only the server configuration entry. Later calls
 * remove leftover temporary files, purge, and then either fetch the self entry alone or verify the
 * cache, copy matches from the newest other cache and fetch the rest. FetchPool delivers replies
 * by batch index into requests_, and worker threads check and write payloads before their results
 * return through PostCall. HandOut then settles each request in list order, starts run-marked
 * files, notes archives, and CompleteBatch unpacks them before Finish reports. fetchList_ is the
 * only state read under listLock_; problems_ gathers failures until Finish.
 */
#include "launcher/connection/resource_updater.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "launcher/app/connection.h"
#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "launcher/app/logger.h"
#include "launcher/app/runner_options.h"
#include "launcher/connection/client_socket.h"
#include "launcher/connection/message.h"
#include "launcher/connection/update_destinations.h"
#include "launcher/connection/update_file_writer.h"
#include "launcher/connection/update_install.h"
#include "platform/winapi/debug_output.h"
#include "platform/helpers/files.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"
#include "platform/helpers/text.h"

namespace {

using orvo::text::Format;

// Returns the text after the last '/', or the whole name when there is none;
// "/usr1/conf/bvrunner.conf" gives "bvrunner.conf", which places the configuration file directly
// in the cache directory.
std::string AfterLastSlash(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Threads of the install pool, which is created on the first fetched file that needs writing.
constexpr unsigned kInstallThreads = 4;

// Ends every question RetryWrite asks: OK copies the file again, Cancel gives up on that
// destination.
const char* const kRetryTail =
    ".\nYou may need to close this application if already open and try again.\n\n"
    "Press OK to retry, or CANCEL to skip update of this file.";

}  // namespace

// programs_ gets callbacks into Trace and RecordFailure, so its failures end up in problems_ and
// make Finish report the update as incomplete.
ResourceUpdater::ResourceUpdater(uint32_t targetId, Manifest* manifest, RunnerOptions* options,
                                 const std::string& session)
    : target_(targetId),
      manifest_(manifest),
      options_(options),
      session_(session),
      pool_(this, kMaxConnections),
      programs_(
          manifest, [this](bool toLogger, const std::string& text) { Trace(toLogger, text); },
          [this](const std::string& what) { RecordFailure(what); }) {
    // Tracing is on only when the trace file already exists; it is deleted here and recreated by
    // the first Trace call.
    tracePath_ = orvo::paths::MapWindowsPath(kTraceFile);
    if (orvo::files::Exists(tracePath_, true)) {
        unlink(tracePath_.c_str());
        tracing_ = true;
    }
    // The configuration entry belongs to the updater, not to the manifest; its address alone tells
    // config requests apart in OnReply, SpoolBeside and HandOutOne.
    serverConfigEntry_.Clear();
    serverConfigEntry_.name = kServerConfigName;
    id_ = EventTargetHandler::Register(this);
}

ResourceUpdater::~ResourceUpdater() {
    // Unregistering happens before the workers are torn down, so continuations that jobs still
    // post cannot reach this object.
    EventTargetHandler::Unregister(id_);
    installers_.reset();  // writes under way finish; their results find no target
    if (traceFile_) std::fclose(traceFile_);
}

// Each trace line is flushed at once, so the file shows everything up to the last call.
void ResourceUpdater::Trace(bool toLogger, const std::string& text) {
    if (toLogger) Logger::Get().Log(text, 0, false, true, false);
    if (!tracing_) return;
    // Opened in append mode on first use; when opening fails, every later call tries again.
    if (!traceFile_) traceFile_ = std::fopen(tracePath_.c_str(), "ae");
    if (!traceFile_) return;
    std::fputs(text.c_str(), traceFile_);
    std::fputc('\n', traceFile_);
    std::fflush(traceFile_);
}

void ResourceUpdater::Report(int code, const std::string& text) {
    // Names go on as the host's bytes, which need not be UTF-8.
    EventTargetHandler::PostResult(target_, EVT_RESOURCE_UPDATER_RESPONSE, code, text, -1, this);
}

// problems_ is emptied when each second phase starts and when a self update is abandoned.
void ResourceUpdater::RecordFailure(const std::string& what) { problems_.push_back(what); }

size_t ResourceUpdater::GetFetchListSize() const {
    std::lock_guard<std::mutex> guard(listLock_);
    return fetchList_.Size();
}

bool ResourceUpdater::IsInFetchList(const ManifestEntry* entry) const {
    std::lock_guard<std::mutex> guard(listLock_);
    return fetchList_.Contains(entry);
}

void ResourceUpdater::RemoveFromFetchList(const ManifestEntry* entry) {
    std::lock_guard<std::mutex> guard(listLock_);
    fetchList_.Remove(entry);
}

// skipSelfUpdate_ is reset under the same lock as the list.
void ResourceUpdater::ClearFetchList() {
    std::lock_guard<std::mutex> guard(listLock_);
    fetchList_.Clear();
    skipSelfUpdate_ = false;
}

// ---------------------------------------------------------------- phases

void ResourceUpdater::Update(const Connection* connection, bool skipSelfUpdate) {
    // Without a connection, the host and credentials stored by the previous call are used again.
    if (connection) {
        Update(connection->GetValue("host"), connection->GetValue("user"), connection->GetValue("password"),
               skipSelfUpdate);
    } else {
        Update(host_, user_, password_, skipSelfUpdate);
    }
}

void ResourceUpdater::Update(const std::string& host, const std::string& user, const std::string& password,
                             bool skipSelfUpdate) {
    host_ = host;
    user_ = user;
    password_ = password;
    // A missing options object or a port of 0 or below selects kDefaultPort, so the pool is given
    // the text "4000".
    const int port = options_ ? options_->GetPort() : 0;
    pool_.SetLogin({host_, user_, password_, std::to_string(port > 0 ? port : kDefaultPort), session_});
    // Connections of finished batches: nothing of theirs is on the call stack here.
    pool_.FreeRetired();

    // Until a configuration has been handled, every call runs the first phase. Cleared
    // destinations make ReceiveConfig put the file in the cache directory under its last name
    // part.
    if (!serverConfigReceived_) {
        Trace(true, "Requesting Server Config...");
        serverConfigEntry_.destinations.clear();
        serverConfigEntry_.destinationHashes.clear();
        {
            std::lock_guard<std::mutex> guard(listLock_);
            fetchList_.Clear();
            fetchList_.Add(&serverConfigEntry_);
        }
        // Tells CompleteBatch to report kServerConfig instead of unpacking and finishing.
        configPhase_ = true;
        FetchAll();
        return;
    }
    if (!manifest_) {
        orvo::msgbox::Message("ERROR: Manifest required to update resources.");
        return;
    }
    configPhase_ = false;
    skipSelfUpdate_ = skipSelfUpdate;
    // These collections hold only the failures and archives of the current update.
    problems_.clear();
    archives_.clear();
    // What a killed run left half-written goes before anything is judged.
    if (const size_t removed = RemoveLeftoverTemps(manifest_->GetDirectory())) {
        Trace(true, Format("Removed %zu unfinished file(s) of an earlier run", removed));
    }
    // Purging comes before planning, so files marked for removal are gone before the cache is
    // judged.
    Purge();
    RunSecondPhase();
}

// Also re-entered from Finish after an abandoned self update. Other caches are consulted only when
// something is missing.
void ResourceUpdater::RunSecondPhase() {
    PrepareFetchList();
    if (GetFetchListSize() == 0) {
        Finish();
        return;
    }
    reusedToRun_.clear();
    ReuseOtherCaches();
    RunReusedThenFetch();
}

// Drains the queue of run-marked copies one by one. When RunIfMarked starts a program, this method
// returns and is called again when the program ends. After the queue is empty, the list is rebuilt
// from a fresh plan that sees the copied files.
void ResourceUpdater::RunReusedThenFetch() {
    while (!reusedToRun_.empty()) {
        const auto [entry, path] = reusedToRun_.front();
        reusedToRun_.pop_front();
        if (programs_.RunIfMarked(*entry, path, [this] { RunReusedThenFetch(); })) return;
    }
    {
        std::lock_guard<std::mutex> guard(listLock_);
        fetchList_.Clear();
    }
    PrepareFetchList();
    if (GetFetchListSize() > 0) {
        FetchAll();
    } else {
        Finish();
    }
}

// Deletes every destination of each entry CachePlanner::Removals names. It skips the running
// program and refused destinations, and a failed unlink is not recorded.
void ResourceUpdater::Purge() {
    const std::string program = manifest_->GetProgramPath();
    for (const size_t index : CachePlanner::Removals(*manifest_)) {
        const ManifestEntry& entry = *manifest_->GetEntry(index);
        for (const auto& path : entry.destinations) {
            const DestinationCheck check = CheckDestination(entry, path, manifest_->GetDirectory(), program);
            if (check.verdict == DestinationVerdict::kRunningProgram) {
                Trace(true, Format("Not purging %s: it is the running program", path.c_str()));
                continue;
            }
            if (!check.allowed()) {
                Trace(true, Format("REFUSED to purge %s: %s", path.c_str(), check.reason.c_str()));
                continue;
            }
            Trace(true, Format("Purging %s...", path.c_str()));
            if (orvo::files::Exists(path, true)) unlink(path.c_str());
        }
    }
}

// The planner may rehash the destinations while deciding; the new hashes replace the entry's only
// when some were produced.
bool ResourceUpdater::EntryNeedsFetching(ManifestEntry& entry) {
    std::vector<std::string> rehashed;
    const bool needed = planner_.NeedsFetching(entry, &entry == manifest_->FindSelfEntry(), &rehashed);
    if (!rehashed.empty()) entry.destinationHashes = std::move(rehashed);
    return needed;
}

// Checked in order: the user's refusal, the command-line flag (which is traced), then whether the
// self entry exists and needs fetching.
bool ResourceUpdater::SelfUpdateNeeded() {
    if (skipSelfUpdate_) return false;
    if (options_ && options_->IsNoSelfUpdate()) {
        Trace(true, "SELF-UPDATE skipped because of COMMAND-LINE flag!!!");
        return false;
    }
    ManifestEntry* self = manifest_->FindSelfEntry();
    return self && EntryNeedsFetching(*self);
}

// A needed self update makes the batch that one file alone, and the plan is dropped so nothing
// else is planned alongside it.
void ResourceUpdater::PrepareFetchList() {
    if (SelfUpdateNeeded()) {
        std::lock_guard<std::mutex> guard(listLock_);
        fetchList_.Clear();
        fetchList_.Add(manifest_->FindSelfEntry());
        selfFetch_ = true;
        plan_.clear();
        return;
    }
    selfFetch_ = false;
    Verify();
}

// Plans every entry, stores any new destination hashes, and adds entries marked kFetch in plan
// order, all while holding the list lock.
void ResourceUpdater::Verify() {
    Trace(true, "Verifying resource cache...");
    plan_ = planner_.Plan(*manifest_);
    std::lock_guard<std::mutex> guard(listLock_);
    fetchList_.Clear();
    for (const CacheDecision& decision : plan_) {
        ManifestEntry& entry = *manifest_->GetEntry(decision.index);
        if (decision.rehashed) entry.destinationHashes = decision.destinationHashes;
        if (decision.action == CacheAction::kFetch) fetchList_.Add(&entry);
    }
}

// Among the subfolders of binFolder, it chooses the one whose kSelfName file has the latest
// modification time. Nanoseconds break ties within a second. With fully equal times, the first
// name in sorted order is kept, so "a" wins over "b" when both show 10.5 s.
std::string ResourceUpdater::NewestOtherCache(const std::string& binFolder, const std::string& ownCache) {
    if (!orvo::files::IsFolder(binFolder)) {
        orvo::debug::Output(Format("ERROR! %s does not exist!\n", binFolder.c_str()));
        return std::string();
    }
    DIR* dir = opendir(binFolder.c_str());
    if (!dir) {
        orvo::debug::Output(Format("ERROR! could not open %s!\n", binFolder.c_str()));
        return std::string();
    }
    std::vector<std::string> names;
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());  // the first found wins a tie: make "first" stable

    // realpath allocates its result when given nullptr; it is released with free. When the cache
    // cannot be resolved, the raw paths are compared instead.
    char* ownReal = realpath(ownCache.c_str(), nullptr);
    const std::string own = ownReal ? ownReal : ownCache;
    std::free(ownReal);
    std::string newest;
    struct timespec newestTime {};
    for (const auto& name : names) {
        const std::string folder = binFolder + "/" + name;
        char* real = realpath(folder.c_str(), nullptr);
        const bool isOwn = real ? own == real : folder == ownCache;
        std::free(real);
        struct stat st {};
        // Skipped: the own cache, anything that is not a folder, and folders without kSelfName.
        if (isOwn || !orvo::files::IsFolder(folder) || stat((folder + "/" + Manifest::kSelfName).c_str(), &st) != 0) continue;
        const bool later = newest.empty() || st.st_mtim.tv_sec > newestTime.tv_sec ||
                           (st.st_mtim.tv_sec == newestTime.tv_sec && st.st_mtim.tv_nsec > newestTime.tv_nsec);
        if (later) {
            newest = folder;
            newestTime = st.st_mtim;
        }
    }
    return newest;
}

// Runs only when files are missing and this is not a self-only batch. The folder searched is "bin"
// beside the self entry's first destination, so a self entry at /x/kelvor gives /x/bin. A copy
// that fails or is refused is skipped, and its file stays in the plan to be fetched.
void ResourceUpdater::ReuseOtherCaches() {
    const ManifestEntry* self = manifest_->FindSelfEntry();
    if (selfFetch_ || GetFetchListSize() == 0 || !self || self->destinations.empty()) return;
    const std::string binFolder = orvo::files::FolderOf(self->destinations[0]) + "/bin";
    const std::string cache = NewestOtherCache(binFolder, manifest_->GetDirectory());
    if (cache.empty()) return;
    Trace(true, "Checking other caches for needed resources...");
    planner_.PlanCopies(*manifest_, cache, &plan_);

    const std::string program = manifest_->GetProgramPath();
    for (const CacheDecision& decision : plan_) {
        if (decision.action != CacheAction::kCopy) continue;
        ManifestEntry& entry = *manifest_->GetEntry(decision.index);
        for (size_t d = 0; d < entry.destinations.size(); ++d) {
            const std::string& destination = entry.destinations[d];
            if (!CheckDestination(entry, destination, manifest_->GetDirectory(), program).allowed()) continue;
            if (!CopyFileReplacing(decision.source, destination).ok()) continue;
            // Only the first destination is run, as in HandOutOne.
            if (d == 0 && !entry.run.empty()) reusedToRun_.emplace_back(&entry, destination);
            NoteArchive(destination);
            // Grows the hash list when it is shorter than the destination list, so the index d is
            // in range.
            if (entry.destinationHashes.size() < entry.destinations.size()) {
                entry.destinationHashes.resize(entry.destinations.size());
            }
            entry.destinationHashes[d] = entry.hash;
        }
    }
}

// Checked in this order: an abandoned self update, then problems (kIncomplete), then a pending
// self update (kSelfUpdate), else kDone.
void ResourceUpdater::Finish() {
    if (!manifest_) return;
    // Setting skipSelfUpdate_ keeps the re-run from choosing the self entry again, and clearing
    // problems_ keeps the failed self fetch from marking the normal update incomplete.
    if (selfFetch_ && !problems_.empty()) {
        // The new kelvor did not arrive intact: go on with this version.
        Trace(true, "SELF-UPDATE abandoned: " + problems_.front());
        selfFetch_ = false;
        skipSelfUpdate_ = true;
        problems_.clear();
        RunSecondPhase();
        return;
    }
    if (!problems_.empty()) {
        std::string text = Format("Update incomplete: %zu problem(s).", problems_.size());
        // At most five problems are listed; seven give the header, five lines and "...".
        for (size_t i = 0; i < problems_.size() && i < 5; ++i) text += "\n" + problems_[i];
        if (problems_.size() > 5) text += "\n...";
        // One log line per line of the text, each with its time stamp; the
        // road shows the text and does not log it again.
        Trace(false, text);
        // When no newline is left, find returns npos and min cuts the piece at the end of the
        // text; "a\nb" logs "a" and then "b".
        for (size_t start = 0; start < text.size();) {
            const size_t end = std::min(text.find('\n', start), text.size());
            Logger::Get().Log(text.substr(start, end - start), 0, false, true, false);
            start = end + 1;
        }
        Report(kIncomplete, text);
        return;
    }
    // Reached with no problems. When the self entry still counts as needing fetching, its copy is
    // reported instead of kDone.
    if (!SelfUpdateNeeded()) {
        Report(kDone, std::string());
        return;
    }
    const ManifestEntry* self = manifest_->FindSelfEntry();
    const std::string program = manifest_->GetProgramPath();
    // Searches from the last destination to the first and reports the first one that is not the
    // running program; [running, B] reports B. When every destination is the running program, no
    // report is posted.
    for (auto it = self->destinations.rbegin(); it != self->destinations.rend(); ++it) {
        if (!IsSameFile(*it, program)) {
            Report(kSelfUpdate, *it);
            return;
        }
    }
    orvo::msgbox::Message("ERROR: could not locate cache location for replacement binary.");
}

// ---------------------------------------------------------------- fetching

void ResourceUpdater::FetchAll() {
    // requests_ is rebuilt with one Request per list entry in list order, so the pool's batch
    // indexes address requests_ directly. Only the list read holds the lock.
    handOutQueue_.clear();
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> guard(listLock_);
        const std::vector<ManifestEntry*> entries = fetchList_.InOrder();
        requests_.assign(entries.size(), Request());
        names.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            requests_[i].entry = entries[i];
            names.push_back(entries[i]->name);
        }
    }
    pool_.Start(std::move(names));
}

// The index in the trace counts from zero, as in "0 of 3". The returned path is where the payload
// is spooled.
std::string ResourceUpdater::OnOpening(size_t index, size_t count) {
    const ManifestEntry& entry = *requests_[index].entry;
    Trace(false, Format("REQUESTING: %s, %zu of %zu", entry.name.c_str(), index, count));
    return SpoolBeside(entry);
}

// Once a request has an outcome or is installing, later replies are ignored. The three refusal
// codes keep the host's payload text, and codes other than those listed leave the request pending.
void ResourceUpdater::OnReply(size_t index, const Message& message) {
    Request& request = requests_[index];
    if (request.outcome != Outcome::kPending || request.installing) return;
    switch (message.GetCode()) {
        case msgcode::kRefused52:
        case msgcode::kRefused57:
        case msgcode::kRefused58:
            request.outcome = Outcome::kRefused;
            request.text = message.GetPayloadText();
            return;
        case msgcode::kNotFound:
            request.outcome = Outcome::kNotFound;
            request.text = message.GetString1();
            return;
        case msgcode::kFetched:
            break;
        default:
            return;  // not an answer to the request
    }
    // The entry left the list meanwhile, for example through ClearFetchList; its reply is not
    // used.
    if (!IsInFetchList(request.entry)) {
        Trace(true, Format("ERROR: could not locate entry for %s", request.entry->name.c_str()));
        orvo::debug::Output(
            Format("ERROR: could not locate entry for received file: %s\n", request.entry->name.c_str()));
        request.outcome = Outcome::kRejected;
        request.text = "no longer wanted";
        return;
    }
    // The configuration skips the digest check and the worker; ReceiveConfig stores it at once.
    if (request.entry == &serverConfigEntry_) {
        ReceiveConfig(request, message.GetSpool());
        return;
    }
    const SpoolPtr spool = message.GetSpool();
    if (!spool || !spool->IsOk()) {
        // Received nowhere (no cache to keep it in), or refused on arrival:
        // too large for the disk, or not writable.
        request.outcome = Outcome::kRejected;
        request.text = spool ? spool->GetError() : "no cache to keep it in";
        return;
    }
    // The digest was taken as the bytes arrived; copies and the rename run
    // on a worker, so the GUI stays free. The connection keeps its place in
    // the pool until they are done.
    if (!installers_) installers_ = std::make_unique<WorkerPool>(kInstallThreads);
    // While installing is set, OnReply ignores further replies and OnClosed leaves finishing the
    // connection to OnInstallDone.
    request.installing = true;
    auto job = std::make_shared<InstallJob>();
    // The job gets a copy of the entry and of the paths, so the worker never reads the manifest.
    // id and batch are captured by value.
    job->entry = *request.entry;
    job->cacheFolder = manifest_ ? manifest_->GetDirectory() : std::string();
    job->programPath = manifest_ ? manifest_->GetProgramPath() : std::string();
    job->spool = spool;
    const uint32_t id = id_;
    // The batch number lets OnInstallDone drop results that belong to an earlier batch whose
    // requests_ were replaced.
    const uint64_t batch = pool_.Batch();
    installers_->Submit([this, job, id, batch, index]() {
        auto result = std::make_shared<InstallResult>(InstallPayload(std::move(*job)));
        // Runs only while the updater is registered, so `this` is alive then.
        EventTargetHandler::PostCall(id, [this, index, batch, result] { OnInstallDone(index, batch, *result); });
    });
}

// Returning true lets the pool try to connect again. A request that already has an outcome is
// finished without a retry.
bool ResourceUpdater::OnConnectFailed(size_t index, bool lastTry) {
    Request& request = requests_[index];
    if (request.outcome != Outcome::kPending) {
        pool_.Finish(index);
        return false;
    }
    // A host that stays unreachable ends the file's fetch with the same
    // message instead of keeping the road busy for ever.
    if (lastTry || !IsInFetchList(request.entry)) {
        orvo::msgbox::Message(Format("ERROR: Failed to connect to fetch the file %s due to a network interuption  - "
                                     "a restart will be necessary.",
                                     request.entry->name.c_str()));
        request.outcome = Outcome::kRejected;
        request.text = lastTry ? "the host could not be reached" : "no longer wanted";
        pool_.Finish(index);
        return false;
    }
    return true;
}

// Checked before each reconnect: a request whose entry has left the list ends as rejected instead
// of connecting again.
bool ResourceUpdater::OnRetryDue(size_t index) {
    Request& request = requests_[index];
    if (request.outcome != Outcome::kPending) return false;
    if (IsInFetchList(request.entry)) return true;
    request.outcome = Outcome::kRejected;
    request.text = "no longer wanted";
    pool_.Finish(index);
    return false;
}

// closed lets OnInstallDone finish the connection later when writes are still running.
void ResourceUpdater::OnClosed(size_t index, int reason) {
    Request& request = requests_[index];
    request.closed = true;
    if (request.installing) return;  // finished when its writes are done
    if (request.outcome == Outcome::kPending) {
        // The host ended the connection before a whole answer: nothing was written.
        request.outcome = Outcome::kDropped;
        request.text = ClientSocket::CloseReasonText(reason);
    }
    pool_.Finish(index);
}

// Results from another batch, an out-of-range index, or a request no longer installing are
// dropped. The connection is finished here only if it has already closed; otherwise OnClosed
// finishes it.
void ResourceUpdater::OnInstallDone(size_t index, uint64_t batch, InstallResult& result) {
    if (batch != pool_.Batch() || index >= requests_.size()) return;
    Request& request = requests_[index];
    if (!request.installing) return;
    request.installing = false;
    ApplyInstallResult(request, result);
    if (request.closed) pool_.Finish(index);
}

// A digest mismatch rejects the whole file. A running-program destination is skipped silently and
// keeps its old hash. The first write that cannot be retried stops the loop, while the outcome
// stays kInstalled for what was written.
void ResourceUpdater::ApplyInstallResult(Request& request, InstallResult& result) {
    ManifestEntry& entry = *request.entry;
    if (!result.digestMatches) {
        request.outcome = Outcome::kRejected;
        // The rejection text reads "MD5 <received digest>, manifest <expected hash>".
        request.text = Format("MD5 %s, manifest %s", result.digest.c_str(), entry.hash.c_str());
        return;
    }
    request.outcome = Outcome::kInstalled;
    if (entry.destinationHashes.size() < entry.destinations.size()) {
        entry.destinationHashes.resize(entry.destinations.size());
    }
    for (const DestinationWrite& write : result.writes) {
        const std::string& path = entry.destinations[write.index];
        if (write.check.verdict == DestinationVerdict::kRunningProgram) continue;
        if (!write.check.allowed()) {
            Trace(true, Format("REFUSED destination %s of %s: %s", path.c_str(), entry.name.c_str(),
                               write.check.reason.c_str()));
            RecordFailure(Format("%s: destination %s refused (%s)", entry.name.c_str(), path.c_str(),
                                 write.check.reason.c_str()));
            continue;
        }
        // Retries copy the file from result.source, the whole payload left by the install job.
        if (!write.write.ok() && !RetryWrite(path, result.source, result.length, write.write)) {
            // Skipped: this and the remaining destinations stay out of date.
            RecordFailure(Format("%s: not written to %s", entry.name.c_str(), path.c_str()));
            return;
        }
        request.written.push_back(path);
        entry.destinationHashes[write.index] = entry.hash;
    }
}

// The configuration counts as received even when storing it fails, so the next Update always moves
// on to the second phase.
void ResourceUpdater::ReceiveConfig(Request& request, const SpoolPtr& spool) {
    ManifestEntry& entry = *request.entry;
    serverConfigReceived_ = true;
    request.outcome = Outcome::kInstalled;
    if (!manifest_ || !spool) return;  // nowhere to keep it
    if (!spool->IsOk()) {
        request.outcome = Outcome::kRejected;
        request.text = spool->GetError();
        return;
    }
    // Without destinations, the file goes to the cache directory under its last name part, e.g.
    // <cache>/bvrunner.conf, with one empty hash.
    if (entry.destinations.empty()) {
        entry.destinations.push_back(manifest_->GetDirectory() + "/" + AfterLastSlash(entry.name));
        entry.destinationHashes.assign(1, std::string());
    }
    const std::string& path = entry.destinations.front();
    // When Commit fails, the spooled file is copied instead. If the user declines a retry, nothing
    // is recorded as written.
    if (!spool->Commit(path)) {
        const WriteResult result = CopyFileReplacing(spool->GetPath(), path);
        if (!result.ok() && !RetryWrite(path, spool->GetPath(), spool->GetLength(), result)) return;
    }
    request.written.push_back(path);
    entry.ComputeDestinationHashes();
}

std::string ResourceUpdater::SpoolBeside(const ManifestEntry& entry) const {
    if (!manifest_) return std::string();
    if (&entry == &serverConfigEntry_) return manifest_->GetDirectory() + "/" + AfterLastSlash(entry.name);
    const std::string program = manifest_->GetProgramPath();
    for (const std::string& destination : entry.destinations) {
        if (CheckDestination(entry, destination, manifest_->GetDirectory(), program).allowed()) return destination;
    }
    // Nowhere it may go: it is still received whole (and then refused).
    return manifest_->GetDirectory() + "/" + (entry.FileName().empty() ? "file" : entry.FileName());
}

// Loops from the failed result, copying again after each OK. A short write reports "#3" the first
// time and "#4" with the byte counts after that; only that case sets shortBefore. Returns true
// once a copy succeeds and false on Cancel.
bool ResourceUpdater::RetryWrite(const std::string& path, const std::string& source, int64_t length,
                                 WriteResult failed) {
    bool shortBefore = false;
    for (WriteResult result = failed; !result.ok(); result = CopyFileReplacing(source, path)) {
        std::string question;
        switch (result.outcome) {
            case WriteOutcome::kCannotCreate:
                question = Format("Unable to write %s", path.c_str());
                break;
            case WriteOutcome::kWriteFailed:
                question = Format("#2 Unable to write %s", path.c_str());
                break;
            default:
                question = shortBefore ? Format("#4 Unable to write %s, wrote only %zu of %lld", path.c_str(),
                                                result.written, static_cast<long long>(length))
                                       : Format("#3 Unable to write %s", path.c_str());
                shortBefore = true;
                break;
        }
        if (orvo::msgbox::Show("Retry", question + kRetryTail, orvo::msgbox::Buttons::OkCancel,
                               orvo::msgbox::Icon::Warning) != orvo::msgbox::Answer::Ok) {
            return false;
        }
    }
    return true;
}

// The pool passes the indexes of requests that are ready to be handed out; they are queued behind
// earlier ones and processed in order.
void ResourceUpdater::HandOut(const std::vector<size_t>& indexes) {
    handOutQueue_.insert(handOutQueue_.end(), indexes.begin(), indexes.end());
    ContinueHandOut();
}

void ResourceUpdater::ContinueHandOut() {
    // A started program holds up what follows it in manifest order; the
    // GUI goes on meanwhile, and its end picks up here.
    while (!programs_.Running() && !handOutQueue_.empty()) {
        const size_t index = handOutQueue_.front();
        handOutQueue_.pop_front();
        HandOutOne(requests_[index]);
    }
    if (programs_.Running()) return;
    // An entry left in the list, such as a refused one, keeps CompleteBatch from running.
    if (pool_.AllHandedOut() && GetFetchListSize() == 0) CompleteBatch();
}

// remain() subtracts this entry, which is removed only after the trace, so a last file reports "0
// remain".
void ResourceUpdater::HandOutOne(Request& request) {
    ManifestEntry& entry = *request.entry;
    if (!IsInFetchList(&entry)) return;  // the list was emptied meanwhile
    const bool config = &entry == &serverConfigEntry_;
    const auto remain = [this] { return static_cast<int>(GetFetchListSize()) - 1; };
    switch (request.outcome) {
        case Outcome::kRefused:
            orvo::msgbox::Message(Format("ERROR: #2 Failed to connect to fetch the file %s due to a network "
                                         "interuption  - a restart will be necessary.",
                                         entry.name.c_str()));
            Report(kRefused, request.text);
            return;  // stays in the fetch list
        case Outcome::kInstalled:
            // A program starts only when the first written path is the entry's first destination
            // and it has not run yet. ran stops a second start when the callback re-enters. The
            // callback re-enters only in the same batch, because held points into requests_.
            if (!config && !request.written.empty() && !entry.destinations.empty() &&
                request.written.front() == entry.destinations.front() && !request.ran) {
                request.ran = true;
                const uint64_t batch = pool_.Batch();
                Request* const held = &request;
                if (programs_.RunIfMarked(entry, request.written.front(), [this, held, batch] {
                        if (batch == pool_.Batch()) HandOutOne(*held);
                        ContinueHandOut();
                    })) {
                    return;  // handed out when the program has ended
                }
            }
            // Archives are noted at hand-out time, after any program run, so unpacking follows
            // manifest order.
            for (const auto& path : request.written) NoteArchive(path);
            Trace(true, Format("Received: %s, %d remain...", entry.name.c_str(), remain()));
            break;
        case Outcome::kNotFound:
            orvo::msgbox::Message(Format("RESOURCE NOT FOUND %s", request.text.c_str()));
            Trace(true, Format("RESOURCE NOT FOUND %s", request.text.c_str()));
            // Not found continues into the shared failure path of drops and rejections.
            [[fallthrough]];
        case Outcome::kDropped:
        case Outcome::kRejected:
            if (request.outcome == Outcome::kRejected) {
                Trace(true, Format("REJECTED %s: %s", entry.name.c_str(), request.text.c_str()));
            }
            Trace(true, Format("FAILED to receive %s, %d remain...", entry.name.c_str(), remain()));
            if (config) {
                // A failed configuration still counts as received, so the second phase follows
                // without it.
                serverConfigReceived_ = true;
            } else {
                RecordFailure(Format("%s: %s", entry.name.c_str(),
                                     request.outcome == Outcome::kNotFound ? "not on the host"
                                     : request.outcome == Outcome::kDropped
                                         ? (request.text.empty() ? std::string("connection lost")
                                                                 : "connection lost: " + request.text)
                                               .c_str()
                                         : request.text.c_str()));
            }
            // Every failed file is reported as kNotFound with its name, including drops and
            // rejections.
            Report(kNotFound, entry.name);
            break;
        case Outcome::kPending:
            return;
    }
    RemoveFromFetchList(&entry);
}

// An archive written by this update is unpacked once, after the last file.
void ResourceUpdater::NoteArchive(const std::string& path) {
    // Any path containing ".7z" counts as an archive, and a path already noted is not added twice.
    if (path.find(".7z") != std::string::npos && std::find(archives_.begin(), archives_.end(), path) == archives_.end()) {
        archives_.push_back(path);
    }
}

void ResourceUpdater::CompleteBatch() {
    if (configPhase_) {
        configPhase_ = false;
        // A configuration the host did not deliver still ends the phase, so
        // the login road goes on (without one) instead of waiting forever.
        const bool arrived = !requests_.empty() && requests_.front().outcome == Outcome::kInstalled &&
                             !serverConfigEntry_.destinations.empty() &&
                             orvo::files::Exists(serverConfigEntry_.destinations.front(), true);
        Report(kServerConfig, arrived ? serverConfigEntry_.destinations.front() : std::string());
        return;
    }
    std::vector<std::string> archives;
    // The swap leaves archives_ empty for the next update; Finish runs when UnpackAll calls back.
    archives.swap(archives_);
    programs_.UnpackAll(std::move(archives), [this] { Finish(); });
}
