// Receives the workers' events in a test: registers as an event target and
// keeps what arrives. The toolkit's console application object is made once
// (no display), since queued events and threads need one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/event.h>

void EnsureToolkit();

class EventRecorder : public wxEvtHandler {
public:
    struct Event {
        wxEventType type;
        int code;
        std::string text;
    };

    EventRecorder();
    ~EventRecorder() override;

    uint32_t Id() const { return id_; }
    // Handles what is queued and returns everything received so far.
    const std::vector<Event>& Drain();
    // Drains until an event of `type` arrived (at most `seconds`); true when it did.
    bool WaitFor(wxEventType type, int seconds = 60);

private:
    void OnEvent(wxCommandEvent& event);

    uint32_t id_;
    std::vector<Event> events_;
};

// Appended lines of a file, one string per line.
std::vector<std::string> ReadLines(const std::string& path);
