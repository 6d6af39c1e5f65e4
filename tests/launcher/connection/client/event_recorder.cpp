/*
 * Implements the test-side event target. The constructor registers with EventTargetHandler to get
 * the id, and the destructor unregisters that id. OnEvent stores only executer responses,
 * background-operation events and requirements-check events. Drain delivers queued events on the
 * calling thread before returning the stored list, and WaitFor repeats Drain until a match or a
 * deadline.
 */
#include "event_recorder.h"

#include <algorithm>
#include <chrono>
#include <fstream>

#include "launcher/app/event_target_handler.h"

EventRecorder::EventRecorder() : id_(EventTargetHandler::Register(this)) {}

EventRecorder::~EventRecorder() { EventTargetHandler::Unregister(id_); }

void EventRecorder::OnEvent(::Event& event) {
    switch (event.kind) {
    case EVT_CLIENT_EXECUTER_RESPONSE:
    case EVT_BACKGROUND_OPERATIONS:
    case EVT_PCRC_RESPONSE:
        // Every other kind is dropped, so Drain never returns it.
        events_.push_back({event.kind, event.code, event.text});
        break;
    default:
        break;
    }
}

const std::vector<EventRecorder::Event>& EventRecorder::Drain() {
    // Pending events reach OnEvent only through this call, so events_ grows here, on the test
    // thread.
    EventTargetHandler::DeliverPending();
    return events_;
}

// Each pass rescans everything received so far, so an event that arrived before the call also
// counts.
bool EventRecorder::WaitFor(EventKind type, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (true) {
        for (const Event& event : Drain())
            if (event.type == type) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Each wait is capped at 100 ms. With 250 ms left it waits 100, 100 and 50 ms, then drains
        // once more and returns false if nothing matched.
        EventTargetHandler::WaitForPending(static_cast<int>(std::min<long long>(left.count(), 100)));
    }
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    // A missing file gives an empty vector, since the first getline fails.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
