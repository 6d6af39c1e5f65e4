// The registry of event targets by numeric id. Producers keep only an id and
// post to whatever handler it names at posting time; an id whose target has
// unregistered names nothing and the event is dropped, so workers can report
// to windows that may be gone. All four operations are safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <wx/event.h>

class EventTargetHandler {
public:
    // Ids count from 0 in each run and are never reused.
    static uint32_t Register(wxEvtHandler* handler);
    static void Unregister(uint32_t id);
    static wxEvtHandler* Lookup(uint32_t id);
    // Queues a copy of the event on the target; false when the id names nothing.
    static bool Post(uint32_t id, const wxEvent& event);
    // Queues the event itself: a worker that ends right after posting then
    // holds nothing of it (a payload's type lives until the process ends).
    static bool Post(uint32_t id, std::unique_ptr<wxEvent> event);
    // Convenience: a command event of `kind` with event id `eventId`, code and text.
    // The client data travels by pointer; when false is returned (the event
    // was dropped) the caller still owns it.
    static bool PostCommand(uint32_t id, wxEventType kind, int code, const wxString& text = wxString(),
                            int eventId = -1, wxObject* eventObject = nullptr, wxClientData* clientData = nullptr);
};

// An id that names nothing (the status target before the main window exists).
constexpr uint32_t kNoEventTarget = UINT32_MAX;
