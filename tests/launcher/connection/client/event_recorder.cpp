#include "event_recorder.h"

#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"

// Kept for the life of the process (no clean-up at exit), and kept where
// the leak checker sees it.
wxInitializer* g_toolkit = nullptr;

void EnsureToolkit() {
    if (!g_toolkit) g_toolkit = new wxInitializer;
}

EventRecorder::EventRecorder() {
    EnsureToolkit();
    Bind(EVT_CLIENT_EXECUTER_RESPONSE, &EventRecorder::OnEvent, this);
    Bind(EVT_BACKGROUND_OPERATIONS, &EventRecorder::OnEvent, this);
    Bind(EVT_PCRC_RESPONSE, &EventRecorder::OnEvent, this);
    id_ = EventTargetHandler::Register(this);
}

EventRecorder::~EventRecorder() { EventTargetHandler::Unregister(id_); }

void EventRecorder::OnEvent(wxCommandEvent& event) {
    events_.push_back({event.GetEventType(), event.GetInt(), event.GetString().utf8_string()});
}

const std::vector<EventRecorder::Event>& EventRecorder::Drain() {
    // The application's pass is safe when nothing is queued; the handler's own is not.
    if (wxAppConsole* app = wxAppConsole::GetInstance()) app->ProcessPendingEvents();
    return events_;
}

bool EventRecorder::WaitFor(wxEventType type, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (true) {
        for (const Event& event : Drain())
            if (event.type == type) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
