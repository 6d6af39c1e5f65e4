#include "scanner/ui/imbrel_wx_app.h"

#include <wx/docview.h>
#include <wx/image.h>

#include "platform/helpers/paths.h"
#include "platform/ui/wx_presenter.h"
#include "platform/ui/wx_prompts.h"
#include "scanner/core/app_startup.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/registration.h"
#include "scanner/ui/about_dlg.h"
#include "scanner/ui/command_ids.h"
#include "scanner/ui/imbrel_document.h"
#include "scanner/ui/imbrel_view.h"
#include "scanner/ui/main_frame.h"

namespace imbrel {

namespace {

// The program has one document type: a file named on the command line or
// in the recent files is offered to it whatever its name ends with, so
// that the document's reader alone says whether it is a document (as it
// does for a dropped file and in a run without a window).
class ImbrelDocManager : public wxDocManager {
public:
    wxDocTemplate* FindTemplateForPath(const wxString& path) override {
        wxDocTemplate* found = wxDocManager::FindTemplateForPath(path);
        if (found || GetTemplates().empty()) return found;
        return static_cast<wxDocTemplate*>(GetTemplates().front());
    }
};

}  // namespace

bool ImbrelWxApp::OnInit() {
    orvo::msgbox::InstallWxPresenter();
    orvo::prompt::InstallWxPresenter();
    SupplyAboutForm();
    wxInitAllImageHandlers();
    SetAppName("Imbrel");

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());

    auto* manager = new ImbrelDocManager;
    CMainFrame* frame = nullptr;
    StartupHooks hooks;
    hooks.programPath = orvo::paths::ExecutablePath();
    hooks.createDocumentTemplate = [&] {
        // The file dialogs add the pattern to the description themselves:
        // "Imbrel Files (*.ibd)" is given as "Imbrel Files".
        std::string filterName = DocumentStringField(3);
        const std::string pattern = " (*.ibd)";
        if (filterName.size() > pattern.size() && filterName.compare(filterName.size() - pattern.size(), pattern.size(), pattern) == 0)
            filterName.resize(filterName.size() - pattern.size());
        new wxDocTemplate(manager, wxString::FromUTF8(filterName), "*.ibd", "", "ibd",
                          "Imbrel Document", "Imbrel View", CLASSINFO(ImbrelDocument), CLASSINFO(ImbrelView));
        manager->SetMaxDocsOpen(1);  // one document at a time
    };
    hooks.processShellCommand = [&](const CScanCmdInfo& info) {
        frame = new CMainFrame(manager);
        SetTopWindow(frame);
        wxDocument* doc = nullptr;
        if (info.shellCommand == ShellCommand::FileNew) {
            doc = manager->CreateNewDocument();
        } else if (!info.fileName.empty()) {
            doc = manager->CreateDocument(wxString::FromUTF8(info.fileName), wxDOC_SILENT);
        }
        if (!doc) {
            frame->Destroy();
            frame = nullptr;
            return false;
        }
        if (auto* view = dynamic_cast<ImbrelView*>(doc->GetFirstView())) view->OnInitialUpdate();
        return true;
    };
    hooks.showMainWindow = [&] {
        frame->ShowAtStart();
        frame->Update();
        wxCommandEvent scan(wxEVT_MENU, kIdInitialScan);
        wxPostEvent(frame, scan);
    };

    CScanCmdInfo info;
    StartOutcome outcome = InitInstance(args, hooks, &info);
    if (outcome == StartOutcome::Run) return true;
    // "install" and a failed start end here, without a window (a server
    // start never gets here: main serves it without the toolkit).
    ended_ = true;
    delete manager;
    return true;
}

int ImbrelWxApp::OnRun() {
    if (ended_) {
        exited_ = true;
        return ExitInstance(0);
    }
    return wxApp::OnRun();
}

int ImbrelWxApp::OnExit() {
    delete wxDocManager::GetDocumentManager();
    if (!exited_) {
        exited_ = true;
        ExitInstance(0);
    }
    return wxApp::OnExit();
}

}  // namespace imbrel
