/*
 * Wraps a CImbrelDoc core in a wx document. The constructor makes itself the core's DocumentViews
 * so that core changes reach UpdateAllViews and TitleChanged, and the destructor clears that link.
 * Open, save, the modified flag and the save-before-close prompt all go to the core, and its
 * errors and notices become message boxes. Results from the page-size worker are handed to the UI
 * thread through CallAfter and applied to whichever document is current then. ScanWithDialog runs
 * a ScanCommand on a fresh SaneSession and shows Page Properties with the source list.
 */
#include "scanner/ui/imbrel_document.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "platform/winapi/msgbox.h"
#include "platform/winapi/prompts.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/scan_command.h"
#include "scanner/scan/sane_session.h"
#include "scanner/ui/page_prop_dlg.h"

namespace imbrel {

wxIMPLEMENT_DYNAMIC_CLASS(ImbrelDocument, wxDocument);

namespace {

// Size results are applied on the UI thread to whichever document is open
// when they arrive; a result for a page that is gone is dropped there.
void WakeUpForSizes() {
    // With no application object there is nowhere to post, so the wake-up does nothing.
    if (!wxTheApp) return;
    wxTheApp->CallAfter([] {
        auto* manager = wxDocManager::GetDocumentManager();
        // The current document is looked up when the callback runs, not when the worker posted it.
        auto* doc = manager ? dynamic_cast<ImbrelDocument*>(manager->GetCurrentDocument()) : nullptr;
        if (!doc) return;
        doc->Core().ApplySizeResults();
        doc->UpdateAllViews(0);
    });
}

}  // namespace

ImbrelDocument::ImbrelDocument() {
    core_.SetViews(this);
    // Every wake-up from the size worker runs WakeUpForSizes, which defers the apply step to the
    // UI thread.
    core_.SizeWorkerResults()->SetWakeUp(WakeUpForSizes);
}

ImbrelDocument::~ImbrelDocument() { core_.SetViews(nullptr); }

bool ImbrelDocument::OnNewDocument() {
    WriteTrace("CImbrelDoc::OnNewDocument");
    if (!wxDocument::OnNewDocument()) return false;
    std::string name = "Untitled";
    core_.SetTitle(&name);
    return true;
}

bool ImbrelDocument::OnOpenDocument(const wxString& filename) {
    if (!AppendFile(filename)) return false;
    SetFilename(filename, true);
    // Saving an opened document writes it back where it came from, without asking for a name.
    SetDocumentSaved(true);
    return true;
}

bool ImbrelDocument::AppendFile(const wxString& filename) {
    std::string error;
    std::string path = filename.utf8_string();
    // When the core fails without giving a reason, the message falls back to a generic one that
    // names the path.
    if (!core_.OnOpenDocument(path, &error)) {
        orvo::msgbox::Show("Imbrel", error.empty() ? "Failed to open document " + path + "." : error, orvo::msgbox::Buttons::Ok,
                           orvo::msgbox::Icon::Error);
        return false;
    }
    // The open notice is only a warning, so the open still succeeds, and it is not shown while
    // logging is on.
    if (!core_.OpenNotice().empty() && !TheApp().Logging())
        orvo::msgbox::Show("Imbrel", core_.OpenNotice(), orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Warning);
    std::string name = wxFileName(filename).GetFullName().utf8_string();
    core_.SetTitle(&name);
    UpdateAllViews(0);
    return true;
}

bool ImbrelDocument::OnSaveDocument(const wxString& filename) {
    std::string error;
    if (!core_.OnSaveDocument(filename.utf8_string(), &error)) {
        orvo::msgbox::Show("Imbrel", error, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Error);
        return false;
    }
    // A later Save writes this file again instead of asking for a name.
    SetFilename(filename, true);
    SetDocumentSaved(true);
    return true;
}

bool ImbrelDocument::OnCloseDocument() {
    WriteTrace("CImbrelDoc::OnCloseDocument");
    return wxDocument::OnCloseDocument();
}

bool ImbrelDocument::OnSaveModified() {
    return core_.SaveModified([this] { return Save(); });
}

void ImbrelDocument::UpdateAllViews(int hint) {
    (void)hint;
    wxDocument::UpdateAllViews();
}

void ImbrelDocument::TitleChanged(const std::string& shownTitle) {
    SetTitle(wxString::FromUTF8(shownTitle));
    auto* frame = wxTheApp ? wxDynamicCast(wxTheApp->GetTopWindow(), wxTopLevelWindow) : nullptr;
    if (frame) frame->SetTitle(wxString::FromUTF8(shownTitle) + " - Imbrel");
}

bool ScanWithDialog(CImbrelDoc& doc, wxWindow* owner, bool initial) {
    SaneSession session;
    ScanCommand scan(doc, session);
    auto dialog = [&](PagePropModel& model) {
        std::vector<std::string> sources;
        int result = 0;
        // Sources are listed again each time the dialog opens, and the result code goes to the
        // dialog with them.
        session.EnumSources(&sources, &result);
        CPagePropDlg dlg(owner, model, sources, result);
        return dlg.ShowModal() == wxID_OK;
    };
    bool scanned;
    if (initial) {
        // OnInitalScan reports nothing, so a change in the page count decides the answer: 0 pages
        // before and 2 after counts as scanned.
        size_t before = doc.pages.size();
        scan.OnInitalScan(dialog);
        scanned = doc.pages.size() != before;
    } else {
        scanned = scan.OnScanPage(dialog);
    }
    // Focus goes back to the owner once the modal dialog and the scan are over.
    if (owner) owner->SetFocus();
    return scanned;
}

void ImbrelDocument::OnScanPage() { ScanWithDialog(core_, wxTheApp->GetTopWindow(), false); }

void ImbrelDocument::OnInitalScan() { ScanWithDialog(core_, wxTheApp->GetTopWindow(), true); }

void ImbrelDocument::OnFileSelect() {
    WriteTrace("CImbrelDoc::OnFileSelect");
    SaneSession session;
    std::vector<std::string> names;
    for (const auto& device : session.DeviceList()) names.push_back(device.first + "  (" + device.second + ")");
    // Whatever the user picks here is thrown away.
    orvo::prompt::Choose("Select Source", "Select Source", names);  // the choice is made again in Page Properties
}

}  // namespace imbrel
