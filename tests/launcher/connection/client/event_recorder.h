// Receives the workers' events in a test: registers as an event target and
// keeps what arrives; delivery runs on the test thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/app/events.h"

class EventRecorder : public EventTarget {
public:
    struct Event {
        EventKind type;
        int code;
        std::string text;
    };

    EventRecorder();
    ~EventRecorder();

    uint32_t Id() const { return id_; }
    // Handles what is queued and returns everything received so far.
    const std::vector<Event>& Drain();
    // Drains until an event of `type` arrived (at most `seconds`); true when it did.
    bool WaitFor(EventKind type, int seconds = 60);

    void OnEvent(::Event& event) override;

private:
    uint32_t id_;
    std::vector<Event> events_;
};

// Appended lines of a file, one string per line.
std::vector<std::string> ReadLines(const std::string& path);
