/*
 * Hands back the MessageQueue that an EVT_CLIENT_SOCKET_MESSAGE event carries. On destruction, it
 * takes and deletes the queues of such events that are still pending for this handler.
 */
#include "launcher/connection/message_event_handler.h"

#include "launcher/app/events.h"
#include "launcher/connection/message.h"

MessageEventHandler::~MessageEventHandler() {
    wxCriticalSectionLocker hold(m_pendingEventsLock);
    if (!m_pendingEvents) return;
    for (wxList::compatibility_iterator node = m_pendingEvents->GetFirst(); node; node = node->GetNext()) {
        auto* event = dynamic_cast<wxCommandEvent*>(static_cast<wxEvent*>(node->GetData()));
        // The returned holder is discarded at once, which deletes the queue after the event's
        // client object has been cleared.
        if (event && event->GetEventType() == EVT_CLIENT_SOCKET_MESSAGE) TakeQueue(*event);
    }
}

std::unique_ptr<MessageQueue> MessageEventHandler::TakeQueue(wxCommandEvent& event) {
    std::unique_ptr<MessageQueue> queue(dynamic_cast<MessageQueue*>(event.GetClientObject()));
    event.SetClientObject(nullptr);
    return queue;
}
