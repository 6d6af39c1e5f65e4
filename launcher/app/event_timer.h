// A repeating timer without a window: while it runs, a thread of its own
// queues a tick every interval through EventTargetHandler, so the tick runs
// on the thread that delivers events, like any worker's result. A tick that
// was queued before Stop (or the timer's end) does not run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "launcher/app/events.h"

class EventTimer : private EventTarget {
public:
    explicit EventTimer(std::function<void()> tick);
    ~EventTimer();

    EventTimer(const EventTimer&) = delete;
    EventTimer& operator=(const EventTimer&) = delete;

    // (Re)starts it: the first tick follows one interval from now.
    void Start(int intervalMs);
    void Stop();
    bool IsRunning() const { return running_; }

private:
    void OnEvent(Event&) override {}
    void Tick(uint64_t run);

    std::function<void()> tick_;
    uint32_t id_;
    bool running_ = false;
    uint64_t run_ = 0;  // tells ticks of an earlier Start apart
    std::mutex lock_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};
