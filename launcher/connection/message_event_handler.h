// The base of every handler of EVT_CLIENT_SOCKET_MESSAGE. Each such event
// carries a MessageQueue that its handler owns; a handler that goes while
// such events still wait for it would otherwise drop them with their queues
// (the toolkit deletes pending events but not their client objects), so
// this one releases them as it goes.
#pragma once

#include <memory>

#include <wx/event.h>

class MessageQueue;

class MessageEventHandler : public wxEvtHandler {
public:
    // Unregister from EventTargetHandler before this runs (a derived
    // destructor does), so nothing new arrives while it drains.
    ~MessageEventHandler() override;

    // Takes the queue the event carries (empty when it has none).
    static std::unique_ptr<MessageQueue> TakeQueue(wxCommandEvent& event);
};
