/*
 * Starts programs that came with an update and calls back on this object's event thread once each
 * has ended. Before anything starts, its MD5 is checked against the manifest. WaitFor hands the
 * pid to a detached thread, which blocks until the process ends and then posts OnEnded through
 * EventTargetHandler under this object's registered id. OnEnded runs the single stored
 * continuation, and serial_ drops every end but the latest. UnpackAll keeps a queue that
 * UnpackNext walks one archive at a time, resuming from each tool's continuation.
 */
#include "launcher/connection/update_programs.h"

#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "launcher/app/event_target_handler.h"
#include "launcher/connection/cache_planner.h"
#include "launcher/connection/exit_watch.h"
#include "launcher/connection/manifest.h"
#include "launcher/connection/md5.h"
#include "launcher/connection/update_destinations.h"
#include "platform/helpers/files.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/text.h"

using orvo::text::Format;

UpdatePrograms::UpdatePrograms(const Manifest* manifest, TraceFn trace, FailureFn failed)
    : manifest_(manifest), trace_(std::move(trace)), failed_(std::move(failed)),
      id_(EventTargetHandler::Register(this)) {}

UpdatePrograms::~UpdatePrograms() { EventTargetHandler::Unregister(id_); }

bool UpdatePrograms::RunIfMarked(const ManifestEntry& entry, const std::string& path, std::function<void()> then) {
    // An unmarked entry starts nothing and never calls then. A missing file gives an empty digest
    // and is refused like a wrong one.
    if (entry.run.empty()) return false;
    const std::string digest = wxMD5::DigestOfFile(path);
    if (digest.empty() || !wxMD5::SameDigest(digest, entry.hash)) {
        trace_(true, Format("ERROR: %s does not match the manifest; not run", path.c_str()));
        failed_(Format("%s: not run (MD5 differs)", entry.name.c_str()));
        return false;
    }
    orvo::process::StartOptions start;
    start.argv = {path};
    if (entry.run != "true") start.argv.push_back(entry.run);
    const orvo::process::StartResult started = orvo::process::Start(start);
    if (!started.ok()) {
        trace_(true, Format("ERROR: could not run %s: %s", path.c_str(), started.error.c_str()));
        failed_(Format("%s: could not be run", entry.name.c_str()));
        return false;
    }
    // The process's exit status is ignored here: then runs however the program ended.
    WaitFor(started.pid, [then = std::move(then)](const orvo::process::WaitResult&) { then(); });
    return true;
}

void UpdatePrograms::UnpackAll(std::vector<std::string> archives, std::function<void()> done) {
    // Replaces any archives still queued and any earlier done.
    unpackQueue_.assign(archives.begin(), archives.end());
    unpacked_ = std::move(done);
    UnpackNext();
}

void UpdatePrograms::UnpackNext() {
    // An archive whose tool fails to start is reported and skipped at once. One that starts
    // returns here, and its callback re-enters this loop. For example, with [a, b] where a is
    // missing, a is reported, b starts, and done runs after b ends.
    while (!unpackQueue_.empty()) {
        const std::string archive = unpackQueue_.front();
        unpackQueue_.pop_front();
        if (StartUnpack(archive, [this, archive](const orvo::process::WaitResult& ended) {
                if (!UnpackSucceeded(archive, ended)) failed_(Format("%s: not unpacked", archive.c_str()));
                UnpackNext();
            })) {
            return;  // goes on when the tool has ended
        }
        failed_(Format("%s: not unpacked", archive.c_str()));
    }
    // done is taken out of the member before it is called, so a done that calls UnpackAll again
    // keeps its own new continuation.
    auto done = std::move(unpacked_);
    unpacked_ = nullptr;
    if (done) done();
}

bool UpdatePrograms::StartUnpack(const std::string& archive,
                                 std::function<void(const orvo::process::WaitResult&)> then) {
    if (!orvo::files::Exists(archive, true)) {
        orvo::msgbox::Message(Format("ERROR: Missing compressed file: %s\n", archive.c_str()));
        return false;
    }
    const std::string folder = orvo::files::FolderOf(archive);
    const std::string tool = folder + "/" + kUnpackTool;
    const char* const missingTool =
        "ERROR: Missing decompress utility - the software may not run correctly. Please close this application "
        "and reconnect.";
    if (!orvo::files::Exists(tool, true)) {
        orvo::msgbox::Message(missingTool);
        return false;
    }
    // The tool came from the host too: it runs only as the manifest lists it.
    const ManifestEntry* toolEntry = EntryAt(tool);
    const std::string toolDigest = wxMD5::DigestOfFile(tool);
    // Unlike installing, an empty manifest hash refuses here. A tool listed nowhere, or one that
    // differs, shows the user the same missing-tool message.
    if (!toolEntry || toolEntry->hash.empty() || !wxMD5::SameDigest(toolDigest, toolEntry->hash)) {
        trace_(true, Format("ERROR: %s does not match the manifest; not run", tool.c_str()));
        orvo::msgbox::Message(missingTool);
        return false;
    }
    const std::string unpacked = CachePlanner::UnpackedPath(archive);
    if (HasUnsafeComponent(unpacked)) return false;
    struct stat st {};
    // An existing unpacked file keeps its permission bits (07777 drops the file-type bits) and
    // gains owner write.
    if (stat(unpacked.c_str(), &st) == 0) chmod(unpacked.c_str(), (st.st_mode & 07777) | S_IWUSR);
    trace_(true, "Decompressing...");
    orvo::process::StartOptions start;
    start.argv = {tool, "x", archive};
    start.workingDirectory = folder;
    const orvo::process::StartResult started = orvo::process::Start(start);
    if (!started.ok()) {
        trace_(true, Format("ERROR: could not run %s: %s", tool.c_str(), started.error.c_str()));
        return false;
    }
    WaitFor(started.pid, std::move(then));
    return true;
}

bool UpdatePrograms::UnpackSucceeded(const std::string& archive, const orvo::process::WaitResult& ended) {
    // A process that ended any other way than a normal exit, or that exited nonzero, counts as a
    // failure.
    if (ended.status != orvo::process::WaitStatus::Exited || ended.exitCode != 0) {
        trace_(true, Format("ERROR: unpacking %s failed (exit %d)", archive.c_str(), ended.exitCode));
        return false;
    }
    const std::string unpacked = CachePlanner::UnpackedPath(archive);
    const ManifestEntry* archiveEntry = EntryAt(archive);
    // With an internal hash the unpacked file must match it. Without one, only its existence is
    // checked.
    if (archiveEntry && !archiveEntry->internalHash.empty()) {
        const std::string digest = wxMD5::DigestOfFile(unpacked);
        if (digest.empty() || !wxMD5::SameDigest(digest, archiveEntry->internalHash)) {
            trace_(true, Format("ERROR: %s does not match the manifest after unpacking", unpacked.c_str()));
            return false;
        }
    } else if (!orvo::files::Exists(unpacked, true)) {
        trace_(true, Format("ERROR: unpacking %s gave no %s", archive.c_str(), unpacked.c_str()));
        return false;
    }
    return true;
}

void UpdatePrograms::WaitFor(int pid, std::function<void(const orvo::process::WaitResult&)> then) {
    running_ = true;
    then_ = std::move(then);
    // The waiting thread holds plain values only and posts nothing once the
    // process has begun to exit: Exit ends kelvor, the program goes on. The
    // call runs only while this is registered, so `this` is alive then.
    WatchProcessExit();
    const uint32_t id = id_;
    // Each wait gets a new serial, and OnEnded ignores any post carrying an older one, so only the
    // latest wait's continuation can run.
    const long serial = ++serial_;
    std::thread([this, id, pid, serial]() {
        const orvo::process::WaitResult ended = orvo::process::Wait(pid, -1);
        if (ProcessExiting()) return;
        EventTargetHandler::PostCall(id, [this, serial, ended] { OnEnded(serial, ended); });
    }).detach();
}

void UpdatePrograms::OnEnded(long serial, const orvo::process::WaitResult& ended) {
    if (!running_ || serial != serial_) return;
    running_ = false;
    // then_ is cleared before the call, so a continuation that starts the next program can store
    // its own then_ without it being wiped.
    auto then = std::move(then_);
    then_ = nullptr;
    if (then) then(ended);
}

// Linear search of entries not marked for removal for an exact destination string; the first match
// wins. With no manifest the result is null.
const ManifestEntry* UpdatePrograms::EntryAt(const std::string& destination) const {
    if (!manifest_) return nullptr;
    for (size_t i = 0; i < manifest_->GetCount(); ++i) {
        const ManifestEntry* entry = manifest_->GetEntry(i);
        if (entry->remove) continue;
        if (std::find(entry->destinations.begin(), entry->destinations.end(), destination) !=
            entry->destinations.end()) {
            return entry;
        }
    }
    return nullptr;
}
