// The edit timer and the waits on the container's own loop and clock: a
// container that installs a manual loop (comhost, the tests) moves them by
// advancing its clock, so a 25-second wait takes no real time.
#pragma once

#include <map>

#include "controls/signing/logic/edit_engine.h"
#include "platform/com/container_loop.h"

namespace nimbrex {

class LoopTimers : public ControlTimers {
public:
    explicit LoopTimers(orvo::com::EventLoop* loop) : loop_(loop) {}
    ~LoopTimers() override;

    bool SetTimer(int id, int intervalMs, std::function<void()> tick) override;
    bool KillTimer(int id, int* errorCode) override;
    // Time passes on the loop's clock; the loop's other work runs meanwhile.
    void Wait(int milliseconds) override;

private:
    orvo::com::EventLoop* loop_;
    std::map<int, uint32_t> timers_;  // the control's id -> the loop's
};

// Timers of a container without a clock of its own: none can be set, and a
// wait passes at once.
class NoTimers : public ControlTimers {
public:
    bool SetTimer(int, int, std::function<void()>) override { return false; }
    bool KillTimer(int, int* errorCode) override {
        *errorCode = 0;
        return true;
    }
    void Wait(int) override {}
};

}  // namespace nimbrex
