/*
 * Shows the About box through the prompt seam. ShowAbout sends a Form request named "About
 * Imbrel", and SupplyAboutForm registers ShowAboutForm under that name, so the wx dialog is built
 * only when the seam presents the form.
 */
#include "scanner/ui/about_dlg.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <optional>
#include <string>

#include "platform/winapi/prompts.h"
#include "scanner/ui/toolbar_icons.h"

namespace imbrel {

namespace {

constexpr const char* kAboutForm = "About Imbrel";
constexpr const char* kVersionLine = "Imbrel Version 1.0";

std::optional<std::string> ShowAboutForm(const orvo::prompt::Request&) {
    wxWindow* parent = wxGetActiveWindow();
    // The dialog takes the active window as parent, else the application's top window; if both are
    // null, it has no parent.
    if (!parent && wxTheApp) parent = wxTheApp->GetTopWindow();
    wxDialog dialog(parent, 100, kAboutForm);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(&dialog, wxID_ANY, ProgramIcon()), 0, wxALL, 12);
    auto* text = new wxBoxSizer(wxVERTICAL);
    text->Add(new wxStaticText(&dialog, wxID_ANY, kVersionLine), 0, wxBOTTOM, 6);
    text->Add(new wxStaticText(&dialog, wxID_ANY, "Document scanning"), 0);
    row->Add(text, 1, wxTOP | wxRIGHT, 12);
    row->Add(new wxButton(&dialog, wxID_OK, "OK"), 0, wxALL, 12);
    dialog.SetSizerAndFit(row);
    dialog.CentreOnParent();
    dialog.ShowModal();
    // The box offers only OK, so the answer is an empty string.
    return std::string();
}

}  // namespace

void SupplyAboutForm() { orvo::prompt::SupplyForm(kAboutForm, ShowAboutForm); }

void ShowAbout() {
    orvo::prompt::Request request;
    request.kind = orvo::prompt::Kind::Form;
    request.caption = kAboutForm;
    request.form = kAboutForm;
    request.text = kVersionLine;
    orvo::prompt::Ask(request);
}

}  // namespace imbrel
