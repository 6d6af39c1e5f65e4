#include "scanner/ui/about_dlg.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "scanner/ui/toolbar_icons.h"

namespace imbrel {

void ShowAboutDialog(wxWindow* parent) {
    wxDialog dialog(parent, 100, "About Imbrel");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(&dialog, wxID_ANY, ProgramIcon()), 0, wxALL, 12);
    auto* text = new wxBoxSizer(wxVERTICAL);
    text->Add(new wxStaticText(&dialog, wxID_ANY, "Imbrel Version 1.0"), 0, wxBOTTOM, 6);
    text->Add(new wxStaticText(&dialog, wxID_ANY, "Document scanning"), 0);
    row->Add(text, 1, wxTOP | wxRIGHT, 12);
    row->Add(new wxButton(&dialog, wxID_OK, "OK"), 0, wxALL, 12);
    dialog.SetSizerAndFit(row);
    dialog.CentreOnParent();
    dialog.ShowModal();
}

}  // namespace imbrel
