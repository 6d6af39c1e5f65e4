// The view's ways out for its document: the PDF command, Print, Print
// Preview and Print Setup, and the unattended output of a run with an
// output file ("pf="). Owned by a view; binds the commands on it.
#pragma once

#include <wx/docview.h>
#include <wx/print.h>

#include <functional>

#include "scanner/core/imbrel_doc.h"
#include "scanner/output/ui/page_printout.h"

namespace imbrel {

class ViewOutput {
public:
    // Binds the commands on `commands`; dialogs belong to what `owner` answers.
    ViewOutput(wxEvtHandler& commands, std::function<wxWindow*()> owner, CImbrelDoc& doc);

    // The view's first update: with an output file given, the output is
    // made, then the main window is closed and the message loop ended,
    // whatever the result.
    void OnInitialUpdate();

    // The page printout that Print Preview shows, laid out for the printer
    // that Print would start with.
    PagePrintout* CreatePrintout();

private:
    void OnViewPdf();
    void OnPrint();
    void OnPrintPreview();
    void OnPrintSetup();
    wxWindow* Owner();

    std::function<wxWindow*()> owner_;
    CImbrelDoc& doc_;
    bool printSelection_;
};

}  // namespace imbrel
