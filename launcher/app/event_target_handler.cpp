// The registry lives for the whole process: it is never destroyed, so a
// worker that posts while the program exits finds it intact.
#include "launcher/app/event_target_handler.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

struct Pending {
    uint32_t target = 0;
    Event event;
    std::function<void()> call;  // set instead of an event
};

// A target being handed an event, and the thread that hands it.
struct Delivery {
    uint32_t target = 0;
    std::thread::id thread;
};

struct Registry {
    std::mutex lock;
    std::condition_variable queued;
    std::map<uint32_t, EventTarget*> targets;
    std::vector<Delivery> delivering;
    std::condition_variable delivered;
    int64_t lastId = -1;
    std::deque<Pending> pending;
    std::function<void()> wakeUp;
    bool wakePending = false;
};

Registry& TheRegistry() {
    static Registry* const registry = new Registry;
    return *registry;
}

bool Queue(uint32_t id, Pending item) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto found = r.targets.find(id);
    if (found == r.targets.end() || !found->second) return false;
    item.target = id;
    r.pending.push_back(std::move(item));
    r.queued.notify_all();
    if (r.wakeUp && !r.wakePending) {
        r.wakePending = true;
        r.wakeUp();
    }
    return true;
}

}  // namespace

uint32_t EventTargetHandler::Register(EventTarget* target) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const uint32_t id = static_cast<uint32_t>(++r.lastId);
    r.targets[id] = target;
    return id;
}

void EventTargetHandler::Unregister(uint32_t id) {
    Registry& r = TheRegistry();
    std::unique_lock<std::mutex> guard(r.lock);
    r.targets.erase(id);
    // A delivery to it on another thread may still be inside the target,
    // which its owner frees once this returns: wait for that one to end.
    // One on this thread is the caller itself (a handler unregistering).
    const std::thread::id self = std::this_thread::get_id();
    r.delivered.wait(guard, [&r, id, self] {
        return std::none_of(r.delivering.begin(), r.delivering.end(),
                            [id, self](const Delivery& d) { return d.target == id && d.thread != self; });
    });
}

EventTarget* EventTargetHandler::Lookup(uint32_t id) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto found = r.targets.find(id);
    return found == r.targets.end() ? nullptr : found->second;
}

bool EventTargetHandler::Post(uint32_t id, Event event) {
    Pending item;
    item.event = std::move(event);
    return Queue(id, std::move(item));
}

bool EventTargetHandler::PostResult(uint32_t id, EventKind kind, int code, std::string text, int eventId,
                                    const void* producer, std::unique_ptr<EventPayload> payload) {
    Event event;
    event.kind = kind;
    event.id = eventId;
    event.code = code;
    event.text = std::move(text);
    event.producer = producer;
    event.payload = std::move(payload);
    return Post(id, std::move(event));
}

bool EventTargetHandler::PostCall(uint32_t id, std::function<void()> call) {
    if (!call) return false;
    Pending item;
    item.call = std::move(call);
    return Queue(id, std::move(item));
}

namespace {

// Marks a delivery in progress for as long as it lives.
class DeliveryMark {
public:
    DeliveryMark(Registry& r, uint32_t target) : r_(r), mark_{target, std::this_thread::get_id()} {
        r_.delivering.push_back(mark_);  // under the registry's lock
    }
    ~DeliveryMark() {
        {
            std::lock_guard<std::mutex> guard(r_.lock);
            const auto found = std::find_if(r_.delivering.rbegin(), r_.delivering.rend(), [this](const Delivery& d) {
                return d.target == mark_.target && d.thread == mark_.thread;
            });
            if (found != r_.delivering.rend()) r_.delivering.erase(std::next(found).base());
        }
        r_.delivered.notify_all();
    }
    DeliveryMark(const DeliveryMark&) = delete;
    DeliveryMark& operator=(const DeliveryMark&) = delete;

private:
    Registry& r_;
    Delivery mark_;
};

}  // namespace

size_t EventTargetHandler::DeliverPending() {
    Registry& r = TheRegistry();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        r.wakePending = false;
    }
    size_t delivered = 0;
    for (;;) {
        Pending item;
        EventTarget* target = nullptr;
        std::optional<DeliveryMark> mark;
        {
            std::lock_guard<std::mutex> guard(r.lock);
            if (r.pending.empty()) break;
            item = std::move(r.pending.front());
            r.pending.pop_front();
            // Looked up again now: a target that unregistered since the post
            // receives nothing.
            const auto found = r.targets.find(item.target);
            if (found != r.targets.end()) {
                target = found->second;
                mark.emplace(r, item.target);
            }
        }
        // Run with no lock held, so the handler may post or unregister.
        if (!target) continue;
        ++delivered;
        if (item.call) {
            item.call();
        } else {
            target->OnEvent(item.event);
        }
    }
    return delivered;
}

bool EventTargetHandler::WaitForPending(int milliseconds) {
    Registry& r = TheRegistry();
    std::unique_lock<std::mutex> guard(r.lock);
    return r.queued.wait_for(guard, std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds),
                             [&r] { return !r.pending.empty(); });
}

void EventTargetHandler::SetWakeUp(std::function<void()> wakeUp) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.wakeUp = std::move(wakeUp);
    r.wakePending = false;
    if (r.wakeUp && !r.pending.empty()) {
        r.wakePending = true;
        r.wakeUp();
    }
}
