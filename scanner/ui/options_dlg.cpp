/*
 * Shows the modal "Options" dialog with a choice of zoom values from kZoomEntries, preselected at
 * the document's default zoom. On OK the chosen index is passed to ApplyOptions; Cancel leaves the
 * document unchanged.
 */
#include "scanner/ui/options_dlg.h"

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/core/options_model.h"

namespace imbrel {

void OnViewOptions(wxWindow* parent, CImbrelDoc& doc) {
    WriteTrace("CImbrelDoc::OnViewOptions");
    wxDialog dialog(parent, 132, "Options");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(&dialog, wxID_ANY, "Display pages initially at"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto* list = new wxChoice(&dialog, 1001);
    for (int zoom : kZoomEntries) list->Append(std::to_string(zoom));
    list->SetSelection(ZoomEntryIndex(doc.defaultZoom));
    row->Add(list);
    row->Add(new wxStaticText(&dialog, wxID_ANY, "%"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxALL, 10);
    top->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    dialog.SetSizerAndFit(top);
    // ApplyOptions receives the list index, not the zoom value itself.
    if (dialog.ShowModal() == wxID_OK) ApplyOptions(doc, list->GetSelection());
}

}  // namespace imbrel
