// The start-up routine, the popup menus and the trace switch of the control.
#include "controls/formimage/logic/temp_services.h"
#include "controls/formimage/plenvo_ctrl.h"
#include "controls/formimage/plenvo_fault.h"
#include "platform/com/file_version.h"
#include "platform/com/server_module.h"
#include "platform/winapi/prompts.h"

// The control file's version: the Version property shows major, minor and
// revision.
ORVO_FILE_VERSION(4, 24, 0, 1)

namespace plenvo {

namespace {

const char kDefaultInstallPath[] = "C:\\Program Files\\Orvo\\Velmora";

std::string OwnVersion() {
    orvo::com::FileVersion version;
    if (!orvo::com::ReadFileVersion(orvo::com::ModulePathOf(reinterpret_cast<const void*>(&OwnVersion)), &version)) {
        return "";
    }
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.revision);
}

}  // namespace

void PlenvoCtrl::Init() {
    // The registry switches tracing on; its text is not a path.
    trace_.enabled = !registry_.Read("LogFile").empty();
    // Faults from here on are caught and traced.
    InstallExceptionFilter();
    // The working folder (the temp folder without its last separator), the log
    // and the debug pictures' names.
    const std::string temp = TempDir();
    workingFolder_ = temp.empty() ? temp : temp.substr(0, temp.size() - 1);
    trace_.logFilePath = kDefaultLogFile;
    debugImagePrefix_ = "C:\\temp\\plenvox";
    // The first trace line.
    TraceQuietly("Init called " + std::string(74, '='));
    // Where the control is installed: the user's setting, the machine's, the default.
    installPath_ = registry_.Read("Path");
    if (installPath_.empty()) installPath_ = registry_.Read("Path", true);
    if (installPath_.empty()) installPath_ = kDefaultInstallPath;
    // The control's own state, and the signature area's: the pad starts
    // from a reset, quiet unless tracing, with the pad model the user chose.
    disabled_ = false;
    area_->Init(trace_.enabled, registry_.Read("WexmoorModel"));
    version_ = OwnVersion();
    // The marker settings as a new control has them, no line under way; the
    // canvas's current image, markers included, becomes the clean copy.
    settings_ = MarkerSettings{};
    markers_.ResetState();
    canvas_.SaveCleanCopy();
    canvasBorder_ = false;
    // Ink input and the copy tool's debug switch.
    inkInputMode_ = 1;
    pscpDebug_ = false;
}

std::vector<MenuEntry> PlenvoCtrl::CanvasMenu() const { return BuildCanvasMenu(settings_); }

std::vector<MenuEntry> PlenvoCtrl::SignatureMenu() const {
    return BuildSignatureMenu(area_->Ink().PenWidth(), trace_.enabled);
}

bool PlenvoCtrl::ChooseMenuPath(bool signatureMenu, const std::string& path) {
    const auto menu = signatureMenu ? SignatureMenu() : CanvasMenu();
    const MenuEntry* entry = FindMenuEntry(menu, path);
    if (!entry || !entry->submenu.empty()) return false;
    ChooseMenuEntry(*entry);
    return true;
}

void PlenvoCtrl::ChooseMenuEntry(const MenuEntry& entry) {
    if (ApplyMarkerChoice(entry.command, entry.index, &settings_)) return;
    switch (entry.command) {
        case MenuCommand::Color:
            if (auto colour = AskColour(settings_.CurrentColor)) settings_.CurrentColor = *colour;
            break;
        case MenuCommand::ClearAll:
            markers_.ClearMarkers();
            break;
        case MenuCommand::Version:
            ShowVersion();
            break;
        case MenuCommand::PenWidth:
            area_->SetPenWidth(entry.index);
            break;
        case MenuCommand::SelectDevice:
            QuilletSetWexmoorModel(*this);
            break;
        case MenuCommand::RunSetup:
            QuilletRunSetup(*this);
            break;
        case MenuCommand::ClearSignature:
            area_->ClearSignature();
            break;
        case MenuCommand::EnableLogging:
            ToggleLogging();
            break;
        case MenuCommand::ViewLog:
            ShowLogViewer(trace_.Text());
            break;
        default:
            // The pad entries and the signature: no pad, no ink here yet.
            break;
    }
}

void PlenvoCtrl::ShowVersion() {
    orvo::msgbox::Show("Control Version", version_, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Information);
}

void PlenvoCtrl::ToggleLogging() {
    trace_.enabled = !trace_.enabled;
    if (trace_.enabled) {
        trace_.logFilePath = orvo::prompt::InputBox("Log File", "Enter logfile:", trace_.logFilePath).value_or("");
    }
    registry_.Write("LogFile", trace_.enabled ? trace_.logFilePath : std::string());
}

}  // namespace plenvo
