#include "launcher/ui/event_pump.h"

#include <wx/event.h>

#include "launcher/app/event_target_handler.h"

namespace {

// Touched on the GUI thread only.
int g_users = 0;
wxEvtHandler* g_pump = nullptr;

}  // namespace

EventPumpUse::EventPumpUse() {
    if (g_users++ > 0) return;
    g_pump = new wxEvtHandler;
    g_pump->Bind(wxEVT_THREAD, [](wxThreadEvent&) { EventTargetHandler::DeliverPending(); });
    wxEvtHandler* pump = g_pump;
    // The toolkit's queueing is safe from any thread.
    EventTargetHandler::SetWakeUp([pump] { pump->QueueEvent(new wxThreadEvent(wxEVT_THREAD)); });
}

EventPumpUse::~EventPumpUse() {
    if (--g_users > 0) return;
    // No worker can be inside the wake-up once this returns.
    EventTargetHandler::SetWakeUp(nullptr);
    delete g_pump;  // its unhandled wake-ups go with it
    g_pump = nullptr;
}
