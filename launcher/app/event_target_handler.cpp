// The registry lives for the whole process: it is never destroyed, so a
// worker that posts while the program exits finds it intact.
#include "launcher/app/event_target_handler.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex lock;
    std::map<uint32_t, wxEvtHandler*> targets;
    int64_t lastId = -1;
};

Registry& TheRegistry() {
    static Registry* const registry = new Registry;
    return *registry;
}

}  // namespace

uint32_t EventTargetHandler::Register(wxEvtHandler* handler) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const uint32_t id = static_cast<uint32_t>(++r.lastId);
    r.targets[id] = handler;
    return id;
}

void EventTargetHandler::Unregister(uint32_t id) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.targets.erase(id);
}

wxEvtHandler* EventTargetHandler::Lookup(uint32_t id) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto found = r.targets.find(id);
    return found == r.targets.end() ? nullptr : found->second;
}

bool EventTargetHandler::Post(uint32_t id, const wxEvent& event) {
    return Post(id, std::unique_ptr<wxEvent>(event.Clone()));
}

bool EventTargetHandler::Post(uint32_t id, std::unique_ptr<wxEvent> event) {
    Registry& r = TheRegistry();
    // Held from look-up to queueing: once Unregister has returned, the
    // target receives nothing more and may be destroyed.
    std::lock_guard<std::mutex> guard(r.lock);
    const auto found = r.targets.find(id);
    if (found == r.targets.end() || !found->second) return false;
    found->second->QueueEvent(event.release());
    return true;
}

bool EventTargetHandler::PostCommand(uint32_t id, wxEventType kind, int code, const wxString& text, int eventId,
                                     wxObject* eventObject, wxClientData* clientData) {
    wxCommandEvent event(kind, eventId);
    event.SetInt(code);
    event.SetString(text);
    event.SetEventObject(eventObject);
    event.SetClientObject(clientData);
    return Post(id, event);
}
