/*
 * Runs a start that has no window. InitInstance is given a hook that opens the shell command's
 * document and does the one job it asks for, either the unattended output or a shell print. The
 * exit code comes from that job or, for an install, from the start-up outcome.
 */
#include "scanner/runs/windowless_start.h"

#include "platform/winapi/msgbox.h"
#include "scanner/core/app_startup.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/runs/program_output.h"

namespace imbrel {

namespace {

void ShowError(const std::string& text) {
    WriteTrace("CImbrelApp::InitInstance - " + text);
    // The trace always gets the text; the message box appears only when the run is not logging.
    if (!TheApp().Logging())
        orvo::msgbox::Show("Imbrel", text, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Error);
}

// The shell command's document: the named file, or a new one.
bool OpenCommandDocument(const CScanCmdInfo& info, CImbrelDoc& doc) {
    if (info.shellCommand == ShellCommand::FileNew) {
        WriteTrace("CImbrelDoc::OnNewDocument");
        std::string name = "Untitled";
        doc.SetTitle(&name);
        return true;
    }
    if (info.fileName.empty()) {
        ShowError("No document was named to print.");
        return false;
    }
    std::string error;
    if (!doc.OnOpenDocument(info.fileName, &error)) {
        ShowError(error.empty() ? "Failed to open document " + info.fileName + "." : error);
        return false;
    }
    // Without a slash, rfind gives npos and npos + 1 is 0, so the whole name is kept; "/tmp/doc"
    // gives "doc".
    std::string name = info.fileName.substr(info.fileName.rfind('/') + 1);
    doc.SetTitle(&name);
    return true;
}

}  // namespace

int RunWindowlessStart(const std::vector<std::string>& args, const std::string& programPath) {
    bool done = false;
    StartupHooks hooks;
    hooks.programPath = programPath;
    hooks.processShellCommand = [&done](const CScanCmdInfo& info) {
        CImbrelDoc doc;
        if (!OpenCommandDocument(info, doc)) return false;
        if (!TheApp().outputFile.empty()) {
            // As the view's first update would, and the run ends whatever came of it.
            RunUnattendedOutput(doc, ReadPrintSelection(), ScreenWidth());
            // done is set whatever the output gave; its outcome stays in the application.
            done = true;
        } else if (info.shellCommand == ShellCommand::FilePrint || info.shellCommand == ShellCommand::FilePrintTo) {
            std::string error;
            done = PrintForShell(doc, info.shellCommand == ShellCommand::FilePrintTo ? info.printerName : "",
                                 ScreenWidth(), &error) > 0;
            if (!done) ShowError(error);
        }
        return false;  // no main window: the start ends here
    };
    CScanCmdInfo info;
    const StartOutcome outcome = InitInstance(args, hooks, &info);
    // An install succeeds when start-up ended with StartOutcome::End; any other start needs its
    // job done.
    const bool ok = info.install ? outcome == StartOutcome::End : done;
    return ExitInstance(ok ? 0 : 1);
}

}  // namespace imbrel
