/*
 * Connects the view's PDF, Print, Print Preview and Print Setup commands for one document, and
 * runs the unattended output on the first update. Each command lists the printers anew and lets
 * PreparePrinting choose the starting printer from the Print Setup name, the page count and the
 * remembered selection flag. An empty chosen name means there is no printer. printSelection_
 * starts from ReadPrintSelection and is handed to PrintDocument, which may update it.
 */
#include "scanner/ui/view_output.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>

#include <algorithm>

#include "platform/winapi/msgbox.h"
#include "platform/winapi/print/printers.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/runs/document_pages.h"
#include "scanner/output/print_choice.h"
#include "scanner/runs/program_output.h"
#include "scanner/output/ui/page_printout.h"
#include "scanner/ui/command_ids.h"
#include "scanner/ui/print_dialogs.h"

namespace imbrel {

namespace {

// The printout owns the pages it reads; they are made before the printout.
struct OwnPages {
    explicit OwnPages(CImbrelDoc& doc) : pages(doc) {}
    DocumentPages pages;
};

// OwnPages is listed as a base before PagePrintout, and bases are built in declaration order. So
// `pages` already exists when PagePrintout is given it, and it is destroyed after PagePrintout.
class DocumentPrintout : private OwnPages, public PagePrintout {
public:
    DocumentPrintout(CImbrelDoc& doc, bool selectionOnly)
        : OwnPages(doc),
          PagePrintout(pages, selectionOnly, ScreenWidth(), [](const std::string& t) { WriteTrace(t); }) {}
};

void NoPrinter() {
    orvo::msgbox::Show("Imbrel", "No printers are installed.", orvo::msgbox::Buttons::Ok,
                       orvo::msgbox::Icon::Warning);
}

}  // namespace

ViewOutput::ViewOutput(wxEvtHandler& commands, std::function<wxWindow*()> owner, CImbrelDoc& doc)
    : owner_(std::move(owner)), doc_(doc), printSelection_(ReadPrintSelection()) {
    commands.Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnViewPdf(); }, kIdViewPdf);
    commands.Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnPrint(); }, wxID_PRINT);
    commands.Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnPrintPreview(); }, wxID_PREVIEW);
    commands.Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnPrintSetup(); }, wxID_PRINT_SETUP);
}

// The owner callback may be empty or may return null; the app's top window is used then, and that
// too can be null.
wxWindow* ViewOutput::Owner() {
    wxWindow* frame = owner_ ? owner_() : nullptr;
    return frame ? frame : wxTheApp->GetTopWindow();
}

void ViewOutput::OnInitialUpdate() {
    if (TheApp().outputFile.empty()) return;
    RunUnattendedOutput(doc_, printSelection_, ScreenWidth());
    // As a posted close would: after the current start-up step, once.
    wxWindow* frame = Owner();
    if (!frame) return;
    // Closing is deferred with CallAfter so that it runs once, after the current start-up step has
    // returned.
    frame->CallAfter([frame] {
        frame->Close();
        wxTheApp->ExitMainLoop();
    });
}

void ViewOutput::OnViewPdf() { imbrel::OnViewPdf(doc_); }

void ViewOutput::OnPrint() {
    std::vector<orvo::print::Printer> printers = orvo::print::ListPrinters();
    // The printer's own page count and the remembered selection flag seed the dialog;
    // PrintDocument may change printSelection_ through the pointer.
    PrintChoice choice = PreparePrinting(printers, SetupPrinterName(), doc_.GetPageCount(), printSelection_);
    if (choice.printer.empty()) {
        NoPrinter();
        return;
    }
    if (!ShowPrintDialog(Owner(), printers, &choice)) return;
    PrintDocument(doc_, choice, ScreenWidth(), &printSelection_);  // job errors are not reported
}

// The caller owns the returned printout. If the chosen printer is not found again, the printout
// keeps its default layout.
PagePrintout* ViewOutput::CreatePrintout() {
    auto* printout = new DocumentPrintout(doc_, printSelection_);
    // Laid out for the printer that Print would start with, as it prints.
    orvo::print::Printer printer;
    PrintChoice choice =
        PreparePrinting(orvo::print::ListPrinters(), SetupPrinterName(), doc_.GetPageCount(), printSelection_);
    if (orvo::print::FindPrinter(choice.printer, &printer)) printout->LayOutFor(printer);
    return printout;
}

void ViewOutput::OnPrintPreview() {
    PagePrintout* printout = CreatePrintout();
    wxPrintData data = printout->PreviewData();
    auto* preview = new wxPrintPreview(printout, nullptr, &data);
    if (!preview->IsOk()) {
        // Deleting the preview also deletes the printout that was passed to it.
        delete preview;
        orvo::msgbox::Show("Imbrel", "Print preview is not available.", orvo::msgbox::Buttons::Ok,
                           orvo::msgbox::Icon::Error);
        return;
    }
    // As tall as the screen allows: on an 800-pixel screen 900 would hide its bottom.
    const wxRect screen = wxGetClientDisplayRect();
    // For example, a 1280 x 720 client area gives an 800 x 720 frame.
    const wxSize size(std::min(800, screen.width), std::min(900, screen.height));
    auto* frame = new wxPreviewFrame(preview, Owner(), "Print Preview", screen.GetTopLeft(), size);
    // App-modal: the other windows are disabled until the preview frame closes.
    frame->InitializeWithModality(wxPreviewFrame_AppModal);
    frame->Show();
}

void ViewOutput::OnPrintSetup() {
    std::vector<orvo::print::Printer> printers = orvo::print::ListPrinters();
    // Only the printer name is used here, so a page count of 1 and no selection are passed; the
    // setup name changes only on OK.
    std::string name = PreparePrinting(printers, SetupPrinterName(), 1, false).printer;
    if (name.empty()) {
        NoPrinter();
        return;
    }
    if (ShowPrintSetupDialog(Owner(), printers, &name)) SetupPrinterName() = name;
}

}  // namespace imbrel
