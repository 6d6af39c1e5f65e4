// The registry of event targets by numeric id, and the one queue through
// which every result reaches its target. Producers keep only an id and post
// plain results to it from any thread; the thread that runs the windows (or
// a test, or a benchmark) delivers them with DeliverPending. An id whose
// target has unregistered names nothing and its results are dropped, so
// workers can report to objects that may be gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "launcher/app/events.h"

class EventTargetHandler {
public:
    // Ids count from 0 in each run and are never reused.
    static uint32_t Register(EventTarget* target);
    // Once it returns the target is never called again, so its owner may
    // free it: a delivery to it running on another thread is waited for.
    static void Unregister(uint32_t id);
    static EventTarget* Lookup(uint32_t id);

    // Queues the event for the target; false (the event dropped) when the
    // id names nothing. Once Unregister has returned, the target receives
    // nothing more, even of what was queued before.
    static bool Post(uint32_t id, Event event);
    // The same, built from its fields.
    static bool PostResult(uint32_t id, EventKind kind, int code, std::string text = std::string(), int eventId = -1,
                           const void* producer = nullptr, std::unique_ptr<EventPayload> payload = nullptr);
    // Queues a call to run on the delivering thread while the id is registered
    // (a worker's continuation on its owner, a timer's tick).
    static bool PostCall(uint32_t id, std::function<void()> call);

    // Hands out everything queued, in the order it was posted, one event at a
    // time; a handler may post, register, unregister, or deliver again itself.
    // Returns how many reached a target.
    static size_t DeliverPending();
    // Waits up to `milliseconds` until something is queued; true when it is.
    static bool WaitForPending(int milliseconds);

    // Called, from the posting thread, when the queue gains work while no
    // earlier call is still unanswered: one wake-up for whatever follows
    // until the next delivery starts. It runs under the registry's lock, so
    // after SetWakeUp(nullptr) has returned it is never called again.
    static void SetWakeUp(std::function<void()> wakeUp);
};

// An id that names nothing (the status target before the main window exists).
constexpr uint32_t kNoEventTarget = UINT32_MAX;
