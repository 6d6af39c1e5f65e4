#include "launcher/ui/pointer_tips.h"

#include <wx/event.h>
#include <wx/window.h>

PointerTips::PointerTips() { wxEvtHandler::AddFilter(this); }

// Registered for its whole life: removing a filter while the toolkit walks
// its filters would cut the walk short for that event.
PointerTips::~PointerTips() { wxEvtHandler::RemoveFilter(this); }

void PointerTips::Set(wxWindow* window, const wxString& text) {
    if (shown_) {
        window->SetToolTip(text);
        return;
    }
    for (auto& [known, tip] : waiting_) {
        if (known == window) {
            tip = text;
            return;
        }
    }
    waiting_.emplace_back(window, text);
}

int PointerTips::FilterEvent(wxEvent& event) {
    // Opening under the pointer brings an enter event, never a motion.
    if (!shown_ && event.GetEventType() == wxEVT_MOTION) ShowAll();
    return Event_Skip;
}

void PointerTips::ShowAll() {
    shown_ = true;
    for (const auto& [window, text] : waiting_) window->SetToolTip(text);
    waiting_.clear();
}
