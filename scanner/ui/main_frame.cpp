#include "scanner/ui/main_frame.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "scanner/core/imbrel_app.h"
#include "scanner/ui/command_ids.h"
#include "scanner/ui/imbrel_document.h"

namespace imbrel {

namespace {

ImbrelDocument* CurrentDocument(wxDocManager* manager) {
    return dynamic_cast<ImbrelDocument*>(manager->GetCurrentDocument());
}

}  // namespace

CMainFrame::CMainFrame(wxDocManager* manager)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, "Imbrel", wxDefaultPosition, wxSize(900, 700)) {
    auto* file = new wxMenu;
    file->Append(kIdSelectSource, "Se&lect source", "Choose scanner\nSelect source");
    file->Append(kIdScan, "Sca&n\tCtrl+N", "Scan a new page\nScan");
    file->AppendSeparator();
    file->Append(wxID_SAVE, "&Save\tCtrl+S");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "E&xit");
    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, "&About Imbrel...");
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
    CreateStatusBar();

    Bind(wxEVT_MENU, [manager](wxCommandEvent&) {
        if (auto* doc = CurrentDocument(manager)) doc->OnScanPage();
    }, kIdScan);
    Bind(wxEVT_MENU, [manager](wxCommandEvent&) {
        WriteTrace("CImbrelDoc::OnInitalScan");
        if (auto* doc = CurrentDocument(manager)) doc->OnInitalScan();
    }, kIdInitialScan);
    Bind(wxEVT_MENU, [manager](wxCommandEvent&) {
        if (auto* doc = CurrentDocument(manager)) doc->OnFileSelect();
    }, kIdSelectSource);
    Bind(wxEVT_UPDATE_UI, [manager](wxUpdateUIEvent& e) {
        auto* doc = CurrentDocument(manager);
        e.Enable(doc && !doc->Core().readOnlyAfterLoad);
    }, kIdScan);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        wxMessageBox("Imbrel\nVersion 1.0", "About Imbrel", wxOK, this);
    }, wxID_ABOUT);
    DragAcceptFiles(true);
    Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
    auto* doc = CurrentDocument(GetDocumentManager());
    if (!doc) return;
    for (int i = 0; i < event.GetNumberOfFiles(); ++i) doc->AppendFile(event.GetFiles()[i]);
}

}  // namespace imbrel
