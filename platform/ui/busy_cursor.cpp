#include "platform/ui/busy_cursor.h"

#include <wx/app.h>
#include <wx/utils.h>

namespace orvo::ui {

void PostBusyCursor(bool on) {
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app || !app->IsGUI()) return;
    // Queued in order, so a begin is always handled before its end.
    app->CallAfter([on] {
        if (on)
            wxBeginBusyCursor();
        else if (wxIsBusy())
            wxEndBusyCursor();
    });
}

}  // namespace orvo::ui
