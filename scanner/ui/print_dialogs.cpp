/*
 * Builds the two modal printer dialogs on the stack from a list of printers: Print picks a printer
 * and a page range, and Print Setup picks only a printer and shows its paper. Each dialog fills
 * its controls from the caller's current values and then runs ShowModal. It writes back into the
 * caller's structure only when OK was pressed and a printer is selected, so on Cancel the caller's
 * values are left as they were. Small helpers build the printer drop-down, the paper description
 * and a labelled row.
 */
#include "scanner/ui/print_dialogs.h"

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cmath>

#include "platform/ui/wx_text.h"

namespace imbrel {

namespace {

// Each printer whose name equals `chosen` resets the selection, so with repeated names the last
// match wins. When nothing matches, the first printer is taken, so a list that is not empty always
// has a selection; an empty list stays at wxNOT_FOUND.
wxChoice* PrinterList(wxWindow* parent, const std::vector<orvo::print::Printer>& printers, const std::string& chosen) {
    auto* list = new wxChoice(parent, wxID_ANY);
    for (size_t i = 0; i < printers.size(); ++i) {
        list->Append(orvo::ui::ToWx(printers[i].name));
        if (printers[i].name == chosen) list->SetSelection(static_cast<int>(i));
    }
    if (list->GetSelection() == wxNOT_FOUND && !printers.empty()) list->SetSelection(0);
    return list;
}

// Converts the paper size from points to whole millimetres, e.g. 595 x 842 gives 209.9 and 297.04,
// rounded to 210 x 297; only the horizontal dpi is shown.
std::string PaperText(const orvo::print::Printer& p) {
    const long w = std::lround(p.paper.width * 25.4 / 72);
    const long h = std::lround(p.paper.height * 25.4 / 72);
    return p.paper.name + " (" + std::to_string(w) + " x " + std::to_string(h) + " mm), " + std::to_string(p.dpiX) +
           " dpi";
}

// The label keeps its natural width and the control takes the rest of the row (proportion 1).
wxSizer* Row(wxWindow* parent, const char* label, wxWindow* control) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(control, 1, wxEXPAND);
    return row;
}

}  // namespace

bool ShowPrintDialog(wxWindow* parent, const std::vector<orvo::print::Printer>& printers, PrintChoice* choice) {
    wxDialog dialog(parent, wxID_ANY, "Print");
    auto* top = new wxBoxSizer(wxVERTICAL);
    wxChoice* list = PrinterList(&dialog, printers, choice->printer);
    top->Add(Row(&dialog, "&Name:", list), 0, wxALL | wxEXPAND, 10);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, &dialog, "Print range");
    wxWindow* area = box->GetStaticBox();
    // The radio buttons and spin controls are children of the static box, which is the parent a
    // wxStaticBoxSizer expects; wxRB_GROUP starts the group of three.
    auto* all = new wxRadioButton(area, wxID_ANY, "&All", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* selection = new wxRadioButton(area, wxID_ANY, "&Selection");
    auto* pages = new wxRadioButton(area, wxID_ANY, "Pa&ges");
    // Both spin controls share the range minPage..maxPage and start at the caller's fromPage and
    // toPage.
    auto* from = new wxSpinCtrl(area, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                choice->minPage, choice->maxPage, choice->fromPage);
    auto* to = new wxSpinCtrl(area, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, choice->minPage,
                              choice->maxPage, choice->toPage);
    selection->Enable(choice->selectionAllowed);
    box->Add(all, 0, wxALL, 4);
    box->Add(selection, 0, wxALL, 4);
    auto* range = new wxBoxSizer(wxHORIZONTAL);
    range->Add(pages, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    range->Add(new wxStaticText(area, wxID_ANY, "&from:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    range->Add(from, 0, wxRIGHT, 6);
    range->Add(new wxStaticText(area, wxID_ANY, "&to:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    range->Add(to);
    box->Add(range, 0, wxALL, 4);
    top->Add(box, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    switch (choice->range) {
        // A remembered Selection range falls back to All when the selection is disabled, so a
        // disabled button is never the checked one.
        case PrintRange::Selection: (choice->selectionAllowed ? selection : all)->SetValue(true); break;
        case PrintRange::Pages: pages->SetValue(true); break;
        case PrintRange::All: all->SetValue(true); break;
    }
    top->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    dialog.SetSizerAndFit(top);
    // Focus starts on OK so that Return accepts the dialog as it was filled.
    dialog.FindWindow(wxID_OK)->SetFocus();
    // Cancel, or an empty printer list, returns false with `choice` untouched.
    if (dialog.ShowModal() != wxID_OK || list->GetSelection() == wxNOT_FOUND) return false;

    choice->printer = printers[static_cast<size_t>(list->GetSelection())].name;
    // The range is read from whichever radio button is on; the from/to values are stored even when
    // the range is not Pages.
    choice->range = selection->GetValue() ? PrintRange::Selection
                    : pages->GetValue()   ? PrintRange::Pages
                                          : PrintRange::All;
    choice->fromPage = from->GetValue();
    choice->toPage = to->GetValue();
    return true;
}

bool ShowPrintSetupDialog(wxWindow* parent, const std::vector<orvo::print::Printer>& printers, std::string* printer) {
    wxDialog dialog(parent, wxID_ANY, "Print Setup");
    auto* top = new wxBoxSizer(wxVERTICAL);
    // A list rather than a drop-down: the arrow keys move through it and
    // Return (or a double click) takes the printer.
    auto* list = new wxListBox(&dialog, wxID_ANY, wxDefaultPosition, wxSize(-1, 120));
    for (size_t i = 0; i < printers.size(); ++i) {
        list->Append(orvo::ui::ToWx(printers[i].name));
        if (printers[i].name == *printer) list->SetSelection(static_cast<int>(i));
    }
    if (list->GetSelection() == wxNOT_FOUND && !printers.empty()) list->SetSelection(0);
    top->Add(new wxStaticText(&dialog, wxID_ANY, "&Name:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(list, 1, wxALL | wxEXPAND, 10);
    auto* paper = new wxStaticText(&dialog, wxID_ANY, "");
    top->Add(Row(&dialog, "Paper:", paper), 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    // The handlers capture locals by reference; they only run inside ShowModal, while those locals
    // still exist.
    auto showPaper = [&] {
        int i = list->GetSelection();
        paper->SetLabel(i == wxNOT_FOUND ? wxString() : orvo::ui::ToWx(PaperText(printers[static_cast<size_t>(i)])));
    };
    showPaper();
    list->Bind(wxEVT_LISTBOX, [&](wxCommandEvent&) { showPaper(); });
    // A double click ends the dialog exactly like OK, so it goes through the same selection check
    // below.
    list->Bind(wxEVT_LISTBOX_DCLICK, [&](wxCommandEvent&) { dialog.EndModal(wxID_OK); });
    top->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    dialog.SetSizerAndFit(top);
    // Widens the fitted dialog to at least 420 pixels so that long paper descriptions fit; a
    // height of -1 keeps the fitted height.
    dialog.SetSize(wxSize(std::max(dialog.GetSize().x, 420), -1));
    list->SetFocus();
    if (dialog.ShowModal() != wxID_OK || list->GetSelection() == wxNOT_FOUND) return false;
    *printer = printers[static_cast<size_t>(list->GetSelection())].name;
    return true;
}

}  // namespace imbrel
