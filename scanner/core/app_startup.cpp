#include "scanner/core/app_startup.h"

#include <strings.h>
#include <unistd.h>

#include "platform/winapi/msgbox.h"
#include "platform/winapi/registry.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/profile.h"
#include "scanner/core/registration.h"

namespace imbrel {

StartOutcome InitInstance(const std::vector<std::string>& args, StartupHooks& hooks, CScanCmdInfo* info) {
    CImbrelApp& app = TheApp();
    // Configuration and the first trace line.
    app.ReadConfiguration();
    WriteTrace("\n\n\nCImbrelApp::InitInstance - Starting Imbrel...");

    // The component libraries.
    if (hooks.initOle && !hooks.initOle()) {
        WriteTrace("CImbrelApp::InitInstance - Failed to init OLE libraries");
        if (!app.Logging())
            orvo::msgbox::Show("Imbrel",
                               "OLE initialization failed.  Make sure that the OLE libraries are the correct version.",
                               orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Error);
        return StartOutcome::End;
    }

    // Control containment, the image libraries, the profile key.
    WriteTrace("CImbrelApp::InitInstance - Loading leadtools libraries");

    // A print selection from an earlier run never carries over.
    WriteTrace("CImbrelApp::InitInstance - reading from current user registry");
    const std::string viewKey = std::string(kProfileKey) + "\\View";
    if (orvo::reg::KeyExists(orvo::reg::Hive::CurrentUser, viewKey))
        orvo::reg::SetDWord(orvo::reg::Hive::CurrentUser, viewKey, "Print Selection", 0);

    // Profile settings, the document template, shell registration.
    WriteTrace("CImbrelApp::InitInstance - Loading standard ini file options");
    if (hooks.createDocumentTemplate) hooks.createDocumentTemplate();
    RegisterShellFileTypes(hooks.programPath);

    // The command line.
    ParseCommandLine(args, *info);
    app.resolution = info->resolution;
    app.pageSize = info->pageSize;
    app.colourMode = info->colourMode;
    app.feeder = info->feeder;
    app.stampText = info->stampText;
    app.stampTransparent = info->stampTransparent;
    app.outputFile = info->outputFile;
    app.printerName = info->printerNameOption;
    app.hostName = info->hostName;
    app.ublValue = info->ublValue;

    // Started by a container.
    if (info->runEmbedded || info->runAutomated) {
        WriteTrace("CImbrelApp::InitInstance - launching as OLE Server");
        if (hooks.registerRunning) hooks.registerRunning();
        return StartOutcome::Server;
    }

    // Registration at every ordinary start.
    WriteTrace("CImbrelApp::InitInstance - Updating registry");
    UpdateServerRegistry(hooks.programPath);
    UndoConfirm();

    // An install run ends here; a print-to-PDF run is remembered.
    if (info->install) return StartOutcome::End;
    if (info->printToPdf) {
        WriteTrace("CImbrelApp::InitInstance - found command to print to pdf");
        app.printToPdf = 1;
    }

    // The shell command, then the main window.
    if (hooks.processShellCommand && !hooks.processShellCommand(*info)) return StartOutcome::End;
    if (hooks.showMainWindow) hooks.showMainWindow();
    return StartOutcome::Run;
}

bool IsWindowlessStart(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg.size() < 2 || arg[0] != '-') continue;
        const char* name = arg.c_str() + 1;
        if (strcasecmp(name, "install") == 0 || strcasecmp(name, "p") == 0 || strcasecmp(name, "pt") == 0)
            return true;
        if (strncasecmp(name, "pf=", 3) == 0 && arg.size() > 4) return true;
    }
    return false;
}

int ExitInstance(int baseExitCode) {
    CImbrelApp& app = TheApp();
    WriteTrace("CImbrelApp::ExitInstance - Exiting imbrel instance");
    int code = baseExitCode;
    if (app.deleteAtExit) {
        // "pf=": the opened document is removed once the output holds it;
        // after any failure it may be the only copy, so it stays.
        if (!app.documentPath.empty()) {
            if (app.outputMade) {
                ::unlink(app.documentPath.c_str());
            } else {
                const std::string why = app.outputFailure.empty() ? "no output was made" : app.outputFailure;
                WriteTraceF("CImbrelApp::ExitInstance - Keeping %s: %s", app.documentPath.c_str(), why.c_str());
            }
        }
        code = 0;
    }
    app.CloseTrace();
    return code;
}

}  // namespace imbrel
