// The container's event loop as the controls see it: work posted from any
// thread and run on the container's thread, timers, and the clock they run
// by. The real loop follows the system's steady clock; a manual loop only
// moves when a test advances it, so the controls' waits and 200 ms ticks take no
// real time.
//
// Controls reach the container's loop through ContainerLoop() (a module gets
// it with the host services). Everything runs on the thread that calls
// RunPending, Advance or WaitFor.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace orvo::com {

class EventLoop {
public:
    explicit EventLoop(bool manual);

    bool manual() const { return manual_; }
    int64_t NowMs() const;

    // Runs `work` on the loop's thread at the next RunPending. Any thread.
    void Post(std::function<void()> work);
    // Calls `tick` every `intervalMs` (at least 1) until KillTimer; answers
    // the timer's id (never 0). A tick may set or kill timers, its own too.
    uint32_t SetTimer(int intervalMs, std::function<void()> tick);
    void KillTimer(uint32_t id);
    size_t TimerCount() const;

    // Runs the posted work and the timers that are due; answers how many ran.
    int RunPending();
    // Manual loops: moves the clock forward by `ms`, running each timer at
    // every due time on the way, in time order, and the posted work.
    void Advance(int64_t ms);
    // Runs the loop until `done` answers true or `timeoutMs` passed on the
    // loop's clock (a manual loop advances itself to the next due timer, or
    // waits in real time for posted work). True when `done` was reached.
    bool WaitFor(const std::function<bool()>& done, int64_t timeoutMs);

private:
    struct Timer {
        int64_t interval;
        int64_t due;
        std::function<void()> tick;
    };
    int RunPosted();
    // Runs the earliest timer due at or before `until`; false when none is.
    bool RunNextTimer(int64_t until);

    const bool manual_;
    int64_t manualNow_ = 0;
    int64_t origin_;
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<std::function<void()>> queue_;
    std::map<uint32_t, Timer> timers_;
    uint32_t nextId_ = 1;
};

// The loop controls use: the one the container installed, else a real one
// of this module's own.
EventLoop& ContainerLoop();
void InstallContainerLoop(EventLoop* loop);
// The loop the container installed; null when it gave none.
EventLoop* InstalledContainerLoop();

}  // namespace orvo::com
