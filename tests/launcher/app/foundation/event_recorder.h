// A target that records every event of the program's kinds, and the toolkit
// set up once per test process so queued events can be delivered on the
// test thread without a display.
#pragma once

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/app.h>
#include <wx/init.h>

#include <string>
#include <vector>

#include "launcher/app/events.h"

namespace foundation_test {

struct Received {
    wxEventType kind;
    int code;
    std::string text;
    int eventId;
};

class EventRecorder : public wxEvtHandler {
public:
    EventRecorder() {
        for (wxEventType kind : {EVT_CLIENT_EXECUTER_RESPONSE, EVT_CLIENT_SOCKET_MESSAGE, EVT_CLIENT_SOCKET_CLOSED,
                                 EVT_CLIENT_SOCKET_CONNECT_FAILED, EVT_BACKGROUND_OPERATIONS,
                                 EVT_MANIFEST_FETCHER_RESPONSE, EVT_MESSAGE, EVT_LOG_STATUS, EVT_PCRC_RESPONSE,
                                 EVT_RESOURCE_UPDATER_RESPONSE}) {
            Bind(wxEventTypeTag<wxCommandEvent>(kind), &EventRecorder::OnEvent, this);
        }
    }
    std::vector<Received> received;

private:
    void OnEvent(wxCommandEvent& event) {
        received.push_back({event.GetEventType(), event.GetInt(), event.GetString().utf8_string(), event.GetId()});
    }
};

// wx once for the whole process; an assertion fails the test instead of
// waiting for an answer on the console.
inline void EnsureToolkit() {
    static wxInitializer* const toolkit = [] {
        auto* init = new wxInitializer;
        wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                              const wxString& msg) {
            ADD_FAILURE() << "toolkit assertion " << cond << " " << msg << " in " << func << " at " << file << ":"
                          << line;
        });
        return init;
    }();
    ASSERT_TRUE(toolkit->IsOk());
}

// Delivers everything queued so far, on this thread.
inline void DeliverPending() {
    if (wxAppConsole* app = wxAppConsole::GetInstance()) app->ProcessPendingEvents();
}

}  // namespace foundation_test
