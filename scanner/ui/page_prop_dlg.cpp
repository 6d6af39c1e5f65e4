/*
 * Dialog 130 shows a PagePropModel for editing. The constructor fills each control from the model
 * and binds handlers that keep the page edit and spin arrows in step, keep the two pass boxes
 * opposite, follow the duplex box and update the uncompressed-size label. OnOk copies the controls
 * back into the model and closes only when model_.Accept returns no message. Otherwise it warns,
 * restores the page number and stays open.
 */
#include "scanner/ui/page_prop_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "platform/winapi/msgbox.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/scanned_bitmap.h"

namespace imbrel {

CPagePropDlg::CPagePropDlg(wxWindow* parent, PagePropModel& model, const std::vector<std::string>& sources,
                           int enumResult)
    : wxDialog(parent, 130, "Page Properties"), model_(model), sources_(sources) {
    WriteTrace("CPagePropDlg::OnInitDialog");
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "Page"), 0, wxALIGN_CENTER_VERTICAL);
    auto* pageRow = new wxBoxSizer(wxHORIZONTAL);
    pageNumber_ = new wxTextCtrl(this, 1000, std::to_string(model.pageNumber));
    // The toolkit's spin control brings a number box of its own: the edit
    // is the one box, the spin button only its arrows.
    spin_ = new wxSpinButton(this, 1001, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
    // The range is at least 1..1, even when the model reports no pages.
    spin_->SetRange(1, std::max(1, model.highestPageNumber));
    spin_->SetValue(model.pageNumber);
    pageRow->Add(pageNumber_, 0, wxALIGN_CENTER_VERTICAL);
    pageRow->Add(spin_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(pageRow);
    // With exactly one page there is nothing to choose, so the edit and arrows are disabled.
    if (model.highestPageNumber == 1) {
        pageNumber_->Disable();
        spin_->Disable();
    }

    grid->Add(new wxStaticText(this, wxID_ANY, "Resolution"), 0, wxALIGN_CENTER_VERTICAL);
    auto* dpiRow = new wxBoxSizer(wxHORIZONTAL);
    resolution_ = new wxChoice(this, 1009);
    for (const char* entry : kResolutionEntries) resolution_->Append(entry);
    resolution_->SetSelection(model.ResolutionEntry());
    dpiRow->Add(resolution_);
    dpiRow->Add(new wxStaticText(this, wxID_ANY, "DPI"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    grid->Add(dpiRow);

    grid->AddSpacer(0);
    auto* colourRow = new wxBoxSizer(wxHORIZONTAL);
    const char* colourNames[3] = {"Black and white", "Gray scale", "Color"};
    for (int i = 0; i < 3; ++i) {
        // Button i has id 1028 + i and matches model.colour i (0 black and white, 1 gray, 2
        // colour); wxRB_GROUP on the first makes the three exclusive.
        colour_[i] = new wxRadioButton(this, 1028 + i, colourNames[i], wxDefaultPosition, wxDefaultSize,
                                       i == 0 ? wxRB_GROUP : 0);
        colour_[i]->SetValue(model.colour == i);
        colourRow->Add(colour_[i], 0, wxRIGHT, 6);
        colour_[i]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnSizeChange(); });
    }
    grid->Add(colourRow);

    grid->Add(new wxStaticText(this, wxID_ANY, "Size"));
    size_ = new wxListBox(this, 1037);
    for (const char* name : kPageSizeNames) size_->Append(name);
    // A page size outside the list leaves nothing selected, and OnOk then stores -1.
    if (model.pageSize >= 0 && model.pageSize < kPageSizeCount) size_->SetSelection(model.pageSize);
    grid->Add(size_, 1, wxEXPAND);

    grid->Add(new wxStaticText(this, wxID_ANY, "Source"), 0, wxALIGN_CENTER_VERTICAL);
    source_ = new wxChoice(this, 1003);
    for (const auto& s : sources) source_->Append(wxString::FromUTF8(s));
    grid->Add(source_, 1, wxEXPAND);

    feeder_ = new wxCheckBox(this, 1005, "Enable Automatic Document Feeder");
    feeder_->SetValue(model.feeder);
    driverUi_ = new wxCheckBox(this, 1004, "Show driver user interface");
    duplex_ = new wxCheckBox(this, 1006, "Enable Duplexing");
    onePass_ = new wxCheckBox(this, 1007, "1 Pass");
    twoPass_ = new wxCheckBox(this, 1008, "2 Pass");
    onePass_->SetValue(model.onePass);
    twoPass_->SetValue(model.twoPass);
    // The pass boxes start disabled and become usable only while duplex is ticked (OnDuplex).
    onePass_->Disable();
    twoPass_->Disable();
    duplex_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnDuplex(); });
    // Ticking either pass box sets the other to the opposite value, so exactly one stays ticked.
    onePass_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        WriteTrace("CPagePropDlg::On1pass");
        twoPass_->SetValue(!onePass_->GetValue());
    });
    twoPass_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        WriteTrace("CPagePropDlg::On2pass");
        onePass_->SetValue(!twoPass_->GetValue());
    });

    auto* sizeRow = new wxBoxSizer(wxHORIZONTAL);
    sizeRow->Add(new wxStaticText(this, wxID_ANY, "Uncompressed image size:"), 0, wxRIGHT, 4);
    sizeLabel_ = new wxStaticText(this, 1022, "");
    sizeRow->Add(sizeLabel_);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL | wxEXPAND, 8);
    for (wxWindow* w : std::initializer_list<wxWindow*>{feeder_, driverUi_, duplex_}) top->Add(w, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    auto* passRow = new wxBoxSizer(wxHORIZONTAL);
    passRow->Add(onePass_, 0, wxRIGHT, 8);
    passRow->Add(twoPass_);
    top->Add(passRow, 0, wxLEFT | wxTOP, 24);
    top->Add(sizeRow, 0, wxALL, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);

    resolution_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSizeChange(); });
    size_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnSizeChange(); });
    // ChangeValue does not emit a text event, so the spin never feeds back into itself through the
    // edit.
    spin_->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) { pageNumber_->ChangeValue(std::to_string(e.GetPosition())); });
    pageNumber_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        long typed = 0;
        // Only a number inside the spin range moves the arrows; other text is left for Accept to
        // judge on OK.
        if (pageNumber_->GetValue().ToLong(&typed) && typed >= spin_->GetMin() && typed <= spin_->GetMax())
            spin_->SetValue(static_cast<int>(typed));
    });
    // Binding OK replaces the default close, so the entries are checked before the dialog ends.
    Bind(wxEVT_BUTTON, &CPagePropDlg::OnOk, this, wxID_OK);
    // Fills the size label once for the initial selections.
    OnSizeChange();

    // Only result 1 preselects the model's source, and only when it is in the list; any other
    // result is shown as a message unless the app is logging.
    if (enumResult == 1) {
        int entry = PagePropModel::SourceEntry(sources, model.source);
        if (entry >= 0) source_->SetSelection(entry);
    } else if (!TheApp().Logging()) {
        orvo::msgbox::Show("Imbrel", Format("EnumSources() returned %d", enumResult));
    }
}

// The index of the ticked colour button, or -1 when none is ticked.
int CPagePropDlg::CheckedColour() const {
    for (int i = 0; i < 3; ++i)
        if (colour_[i]->GetValue()) return i;
    return -1;
}

void CPagePropDlg::OnSizeChange() {
    WriteTrace("CPagePropDlg::OnSizeChange");
    int entry = resolution_->GetSelection();
    // atoi reads the leading number of the entry text; with no resolution selected the label is
    // computed for 0 DPI.
    int dpi = entry >= 0 ? std::atoi(kResolutionEntries[entry]) : 0;
    sizeLabel_->SetLabel(SizeLabel(dpi, size_->GetSelection(), CheckedColour()));
}

void CPagePropDlg::OnDuplex() {
    WriteTrace("CPagePropDlg::OnDuplex");
    onePass_->Enable(duplex_->GetValue());
    twoPass_->Enable(duplex_->GetValue());
}

void CPagePropDlg::OnOk(wxCommandEvent&) {
    int entry = resolution_->GetSelection();
    // With no resolution selected the model keeps its old value.
    model_.resolution = entry >= 0 ? std::atoi(kResolutionEntries[entry]) : model_.resolution;
    model_.colour = CheckedColour();
    model_.pageSize = size_->GetSelection();
    int source = source_->GetSelection();
    // With no source selected, or an index past the list, the model's source is left as it was.
    if (source >= 0 && source < static_cast<int>(sources_.size())) model_.source = sources_[source];
    model_.feeder = feeder_->GetValue();
    model_.driverUi = driverUi_->GetValue();
    model_.duplex = duplex_->GetValue();
    model_.onePass = onePass_->GetValue();
    model_.twoPass = twoPass_->GetValue();
    // Kept so the edit can be reset to it when Accept rejects the typed page number.
    int previous = model_.pageNumber;
    std::string message = model_.Accept(pageNumber_->GetValue().ToStdString());
    if (!message.empty()) {
        orvo::msgbox::Show("Imbrel", message, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Warning);
        pageNumber_->ChangeValue(std::to_string(previous));
        pageNumber_->SetFocus();
        return;
    }
    // Reached only when Accept returned no message.
    EndModal(wxID_OK);
}

}  // namespace imbrel
