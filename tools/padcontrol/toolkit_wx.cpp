// The stand-ins live in other programs' processes: a host with an
// application of its own keeps it; one without gets a minimal application,
// started once and kept for the life of the process.
#include <wx/app.h>
#include <wx/init.h>

#include "platform/winapi/display.h"
#include "tools/padcontrol/capture_window.h"

namespace padcontrol {
namespace {

class ToolkitApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

bool StartToolkit() {
    if (wxAppConsole* existing = wxAppConsole::GetInstance()) return existing->IsGUI();
    if (!orvo::display::Named()) return false;
    static int argc = 1;
    static char name[] = "padcontrol";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new ToolkitApp);
    if (!wxEntryStart(argc, argv)) return false;  // wxEntryStart drops the instance itself
    // The host owns the process: closing our last window ends nothing.
    wxTheApp->SetExitOnFrameDelete(false);
    return wxTheApp->CallOnInit();
}

}  // namespace

bool EnsureToolkit() {
    static const bool ready = StartToolkit();
    return ready && wxTheApp;
}

}  // namespace padcontrol
