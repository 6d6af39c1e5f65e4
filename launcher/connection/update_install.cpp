/*
 * Checks a fetched payload against its manifest entry and writes it to each destination, and
 * provides a small thread pool that runs queued tasks. InstallPayload takes ownership of the spool
 * into the result, so the caller keeps the file alive through the result. It copies the spool to
 * every allowed destination first. Only then does it rename the spool into at most one
 * destination, because a rename moves the file that the copies read from.
 */
#include "launcher/connection/update_install.h"

#include "launcher/connection/md5.h"
#include "platform/helpers/files.h"

InstallResult InstallPayload(InstallJob job) {
    InstallResult result;
    result.spool = std::move(job.spool);
    PayloadSpool& spool = *result.spool;
    result.digest = spool.GetDigest();
    result.length = spool.GetLength();
    result.source = spool.GetPath();
    // A spool that failed or is unfinished never matches. On a mismatch the result carries the
    // digest, length and spool but no writes.
    result.digestMatches = spool.IsOk() && spool.IsFinished() &&
                           (job.entry.hash.empty() || wxMD5::SameDigest(result.digest, job.entry.hash));
    if (!result.digestMatches) return result;
    const std::vector<std::string>& destinations = job.entry.destinations;
    size_t renameInto = destinations.size();
    for (size_t d = 0; d < destinations.size(); ++d) {
        DestinationWrite write;
        write.index = d;
        write.check = CheckDestination(job.entry, destinations[d], job.cacheFolder, job.programPath);
        // renameInto equal to the size means none is chosen yet, so only the first allowed
        // destination in the spool's folder is renamed into. For example, with A in another folder
        // and B and C beside the spool, A and C are copied and B is renamed into. Refused
        // destinations keep a default write.
        if (write.check.allowed() && renameInto == destinations.size() &&
            orvo::files::FolderOf(destinations[d]) == orvo::files::FolderOf(spool.GetBesidePath())) {
            renameInto = d;  // written last, by renaming the spool
        } else if (write.check.allowed()) {
            write.write = CopyFileReplacing(spool.GetPath(), destinations[d]);
        }
        result.writes.push_back(write);
    }
    if (renameInto < destinations.size()) {
        WriteResult& write = result.writes[renameInto].write;
        // If the rename fails the spool is still in place, so copying from it remains possible.
        // After a successful rename the spool path is gone, which is why source moves to that
        // destination.
        if (spool.Commit(destinations[renameInto])) {
            write.outcome = WriteOutcome::kWritten;
            write.written = static_cast<size_t>(spool.GetLength());
            result.source = destinations[renameInto];
        } else {
            write = CopyFileReplacing(spool.GetPath(), destinations[renameInto]);
        }
    }
    return result;
}

WorkerPool::WorkerPool(unsigned threads) {
    // Zero threads still starts one worker.
    for (unsigned i = 0; i < (threads == 0 ? 1 : threads); ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void WorkerPool::Submit(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
}

void WorkerPool::Run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> guard(lock_);
            ready_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
            // This returns only once the queue is empty, even after stopping_ is set, so the
            // destructor's join waits for every queued task.
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}
