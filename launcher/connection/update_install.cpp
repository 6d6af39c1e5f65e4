#include "launcher/connection/update_install.h"

#include "launcher/connection/md5.h"
#include "launcher/connection/message.h"

void MessageReleaser::operator()(Message* message) const {
    if (message) message->Release();
}

std::string PayloadDigest(const Message& message) {
    Md5Context context;
    context.Update(message.GetPayloadData(), static_cast<size_t>(message.GetPayloadLength()));
    unsigned char digest[16];
    context.Final(digest);
    return wxMD5::ToHex(digest);
}

InstallResult InstallPayload(InstallJob job) {
    InstallResult result;
    result.message = std::move(job.message);
    const Message& message = *result.message;
    result.digest = PayloadDigest(message);
    result.digestMatches = job.entry.hash.empty() || wxMD5::SameDigest(result.digest, job.entry.hash);
    if (!result.digestMatches) return result;
    const std::string_view payload(message.GetPayloadData(), static_cast<size_t>(message.GetPayloadLength()));
    for (size_t d = 0; d < job.entry.destinations.size(); ++d) {
        DestinationWrite write;
        write.index = d;
        write.check = CheckDestination(job.entry, job.entry.destinations[d], job.cacheFolder, job.programPath);
        if (write.check.allowed()) write.write = WriteFileReplacing(job.entry.destinations[d], payload);
        result.writes.push_back(write);
    }
    return result;
}

WorkerPool::WorkerPool(unsigned threads) {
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
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}
