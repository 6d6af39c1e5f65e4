/*
 * Maps the control's timer ids onto the container's event loop, one loop timer per id, and runs
 * waits on that loop. Each id holds at most one loop timer: a second set for the id replaces it,
 * and destruction kills all that remain. A wait advances a manual loop's clock, or runs a real
 * loop for the time.
 */
#include "controls/signing/logic/loop_timers.h"

namespace nimbrex {

LoopTimers::~LoopTimers() {
    // Kills every loop timer still held, so no tick fires after this object is destroyed.
    for (const auto& [id, timer] : timers_) loop_->KillTimer(timer);
}

bool LoopTimers::SetTimer(int id, int intervalMs, std::function<void()> tick) {
    // Setting a timer that is set replaces it, as the window system does.
    const auto found = timers_.find(id);
    // The old loop timer is killed before the new one is stored under the same id, so the id never
    // holds two.
    if (found != timers_.end()) loop_->KillTimer(found->second);
    timers_[id] = loop_->SetTimer(intervalMs, std::move(tick));
    return true;
}

bool LoopTimers::KillTimer(int id, int* errorCode) {
    *errorCode = 0;
    const auto found = timers_.find(id);
    // An unknown id answers false, with errorCode still 0.
    if (found == timers_.end()) return false;
    loop_->KillTimer(found->second);
    timers_.erase(found);
    return true;
}

void LoopTimers::Wait(int milliseconds) {
    if (loop_->manual()) {
        loop_->Advance(milliseconds);
        return;
    }
    // The predicate never holds, so the loop keeps running its other work for the full time.
    loop_->WaitFor([] { return false; }, milliseconds);
}

}  // namespace nimbrex
