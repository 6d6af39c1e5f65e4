/*
 * Repeating timer: each Start launches one thread that, every interval, queues a call to Tick
 * through EventTargetHandler under the timer's own id, so Tick runs on the delivering thread. Stop
 * sets stopping_, then wakes and joins that thread.
 */
#include "launcher/app/event_timer.h"

#include <chrono>

#include "launcher/app/event_target_handler.h"

EventTimer::EventTimer(std::function<void()> tick) : tick_(std::move(tick)), id_(EventTargetHandler::Register(this)) {}

EventTimer::~EventTimer() {
    EventTargetHandler::Unregister(id_);
    Stop();
}

void EventTimer::Start(int intervalMs) {
    Stop();
    running_ = true;
    // A new run number makes any tick queued by an earlier Start fail the check in Tick, even
    // after a quick restart.
    const uint64_t run = ++run_;
    const auto interval = std::chrono::milliseconds(intervalMs > 0 ? intervalMs : 1);
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = false;
    }
    thread_ = std::thread([this, run, interval] {
        std::unique_lock<std::mutex> hold(lock_);
        while (!stop_.wait_for(hold, interval, [this] { return stopping_; })) {
            EventTargetHandler::PostCall(id_, [this, run] { Tick(run); });
        }
    });
}

void EventTimer::Stop() {
    running_ = false;
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

void EventTimer::Tick(uint64_t run) {
    if (running_ && run == run_ && tick_) tick_();
}
