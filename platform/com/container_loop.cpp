/*
 * Implements EventLoop as a queue of posted work and a map of timers, guarded by one mutex and run
 * on the caller's thread. A real loop reads time from the steady clock relative to its
 * construction. A manual loop keeps manualNow_, which only RunNextTimer and Advance move. Every
 * runner copies the work or tick out under the lock and calls it after releasing the lock, so a
 * callback may post work or set and kill timers without deadlocking. ContainerLoop prefers an
 * installed loop over a static real one.
 */
#include "platform/com/container_loop.h"

#include <chrono>

namespace orvo::com {

namespace {

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Set by InstallContainerLoop; the pointer is not owned.
EventLoop* g_installed = nullptr;

}  // namespace

EventLoop::EventLoop(bool manual) : manual_(manual), origin_(SteadyMs()) {}

// Reads manualNow_ under the lock because Advance and RunNextTimer write it.
int64_t EventLoop::NowMs() const {
    if (manual_) {
        std::lock_guard<std::mutex> lock(mutex_);
        return manualNow_;
    }
    return SteadyMs() - origin_;
}

void EventLoop::Post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
    }
    // Wakes a WaitFor that is sleeping on posted_.
    posted_.notify_all();
}

// Zero or negative intervals become 1. The first tick is one interval from now: 200 ms set at 1000
// is due at 1200. NowMs is read before locking because in manual mode it takes the same
// non-recursive mutex.
uint32_t EventLoop::SetTimer(int intervalMs, std::function<void()> tick) {
    int64_t interval = intervalMs < 1 ? 1 : intervalMs;
    int64_t now = NowMs();
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t id = nextId_++;
    // Ids skip 0 when the counter wraps, keeping 0 free as "no timer".
    if (nextId_ == 0) nextId_ = 1;
    timers_[id] = Timer{interval, now + interval, std::move(tick)};
    return id;
}

void EventLoop::KillTimer(uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.erase(id);
}

size_t EventLoop::TimerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_.size();
}

// Swapping under the lock and running outside it means work posted by these items waits for the
// next RunPosted.
int EventLoop::RunPosted() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work.swap(queue_);
    }
    for (auto& item : work) item();
    return static_cast<int>(work.size());
}

bool EventLoop::RunNextTimer(int64_t until) {
    std::function<void()> tick;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto earliest = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            // Ties keep the first in map order, that is the lowest id.
            if (it->second.due <= until && (earliest == timers_.end() || it->second.due < earliest->second.due)) {
                earliest = it;
            }
        }
        if (earliest == timers_.end()) return false;
        // The manual clock jumps to the tick's due time first, so NowMs inside the tick reads that
        // time.
        if (manual_ && earliest->second.due > manualNow_) manualNow_ = earliest->second.due;
        // Rescheduling from the old due time, not from now, lets Advance run every missed tick:
        // interval 200 with Advance(500) from 0 ticks at 200 and 400.
        earliest->second.due += earliest->second.interval;
        tick = earliest->second.tick;  // a copy: the tick may kill its own timer
    }
    tick();
    return true;
}

int EventLoop::RunPending() {
    int ran = RunPosted();
    int64_t now = NowMs();
    // A slow real loop does not catch up on every missed tick: each due
    // timer runs once per pass, as the system's timers do.
    std::vector<uint32_t> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [id, timer] : timers_) {
            // Due timers are chosen against one reading of now; timers set during these ticks wait
            // for the next pass.
            if (timer.due <= now) due.push_back(id);
        }
    }
    for (uint32_t id : due) {
        std::function<void()> tick;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = timers_.find(id);
            // A timer killed by an earlier tick in this pass is skipped.
            if (it == timers_.end()) continue;
            it->second.due = now + it->second.interval;
            tick = it->second.tick;
        }
        tick();
        ++ran;
    }
    return ran + RunPosted();
}

void EventLoop::Advance(int64_t ms) {
    int64_t until;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A negative step is treated as 0.
        until = manualNow_ + (ms < 0 ? 0 : ms);
    }
    RunPosted();
    while (RunNextTimer(until)) RunPosted();
    std::lock_guard<std::mutex> lock(mutex_);
    if (manualNow_ < until) manualNow_ = until;
}

bool EventLoop::WaitFor(const std::function<bool()>& done, int64_t timeoutMs) {
    // The deadline is on the loop's clock, so for a manual loop it is manual time.
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        RunPending();
        if (done()) return true;
        int64_t now = NowMs();
        if (now >= deadline) return false;
        if (manual_) {
            // Jump to the next timer when there is one before the deadline;
            // otherwise only work posted by other threads (a download, a
            // server's answer) can still come: wait for it in real time, for
            // a bounded while, then let the wait end at its deadline.
            int64_t next = deadline;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (const auto& [id, timer] : timers_) next = std::min(next, timer.due);
            }
            if (next < deadline) {
                // Moves to the earliest timer's due time, running it and anything due before it.
                Advance(next - now);
                continue;
            }
            std::unique_lock<std::mutex> lock(mutex_);
            if (queue_.empty() &&
                !posted_.wait_for(lock, std::chrono::seconds(10), [this] { return !queue_.empty(); })) {
                lock.unlock();
                // No work came within 10 real seconds: the clock jumps to the deadline, and done()
                // gets one last check after the timers on the way have run.
                Advance(deadline - now);
                return done();
            }
            continue;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        int64_t wait = deadline - now;
        for (const auto& [id, timer] : timers_) wait = std::min(wait, timer.due - now);
        // The real loop sleeps until the sooner of the deadline and the next due timer, or until
        // Post wakes it. With work queued or a timer overdue, it loops again at once.
        if (queue_.empty() && wait > 0) posted_.wait_for(lock, std::chrono::milliseconds(wait));
    }
}

EventLoop& ContainerLoop() {
    // Constructed on the first call even when a loop is installed.
    static EventLoop own(false);
    return g_installed ? *g_installed : own;
}

// Null uninstalls, so ContainerLoop falls back to the module's own loop.
void InstallContainerLoop(EventLoop* loop) { g_installed = loop; }

EventLoop* InstalledContainerLoop() { return g_installed; }

}  // namespace orvo::com
