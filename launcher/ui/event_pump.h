// Hands the engine's queued results to the toolkit's event loop: while any
// EventPumpUse lives, a post to EventTargetHandler wakes the GUI thread,
// which then delivers everything queued (in a modal loop too). The windows
// that receive results each hold one.
#pragma once

class EventPumpUse {
public:
    EventPumpUse();
    ~EventPumpUse();

    EventPumpUse(const EventPumpUse&) = delete;
    EventPumpUse& operator=(const EventPumpUse&) = delete;
};
