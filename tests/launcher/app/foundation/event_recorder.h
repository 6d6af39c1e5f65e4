// A target that records every event it receives; delivery runs on the test
// thread, with no toolkit.
#pragma once

#include <string>
#include <vector>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"

namespace foundation_test {

struct Received {
    EventKind kind;
    int code;
    std::string text;
    int eventId;
};

class EventRecorder : public EventTarget {
public:
    std::vector<Received> received;

    void OnEvent(Event& event) override { received.push_back({event.kind, event.code, event.text, event.id}); }
};

// Delivers everything queued so far, on this thread.
inline void DeliverPending() { EventTargetHandler::DeliverPending(); }

}  // namespace foundation_test
