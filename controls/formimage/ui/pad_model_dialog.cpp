#include "controls/formimage/ui/pad_model_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/formimage/logic/pad_model_form.h"
#include "platform/msgbox.h"

namespace plenvo {

namespace {

class PadModelDialog : public wxDialog {
public:
    PadModelDialog(wxWindow* parent, const std::string& stored)
        : wxDialog(parent, wxID_ANY, kPadModelCaption), form_(PadModelForm::Load(stored)) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* purpose = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(kPadModelPurpose));
        purpose->Wrap(420);
        sizer->Add(purpose, 0, wxALL, 10);
        auto* frame = new wxStaticBoxSizer(wxVERTICAL, this, kPadModelFrame);
        enable_ = new wxRadioButton(frame->GetStaticBox(), wxID_ANY, kPadModelEnabled, wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
        disable_ = new wxRadioButton(frame->GetStaticBox(), wxID_ANY, kPadModelDisabled);
        frame->Add(enable_, 0, wxALL, 4);
        frame->Add(disable_, 0, wxALL, 4);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        label_ = new wxStaticText(frame->GetStaticBox(), wxID_ANY, kPadModelLabel);
        model_ = new wxTextCtrl(frame->GetStaticBox(), wxID_ANY, wxString::FromUTF8(form_.model));
        row->Add(label_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        row->Add(model_, 1);
        frame->Add(row, 0, wxEXPAND | wxALL, 4);
        sizer->Add(frame, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
        sizer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(kPadModelNoneHint)), 0, wxALL, 10);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        auto* accept = new wxButton(this, wxID_OK, kPadModelAcceptButton);
        buttons->Add(accept, 0, wxRIGHT, 6);
        buttons->Add(new wxButton(this, wxID_CANCEL, kPadModelCancelButton));
        sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
        SetSizerAndFit(sizer);
        enable_->SetValue(form_.optEnable);
        disable_->SetValue(!form_.optEnable);
        enable_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            form_.ClickEnable();
            Sync();
        });
        disable_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            form_.ClickDisable();
            Sync();
            model_->SetFocus();
        });
        accept->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            form_.model = model_->GetValue().utf8_string();
            if (auto result = form_.Accept()) {
                result_ = result;
                EndModal(wxID_OK);
                return;
            }
            orvo::msgbox::Show("Plenvo", kPadModelNeedModel, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
            model_->SetFocus();
        });
        Sync();
        CentreOnScreen();
    }

    std::optional<std::string> result_;

private:
    void Sync() {
        label_->Enable(form_.modelEnabled);
        model_->Enable(form_.modelEnabled);
    }

    PadModelForm form_;
    wxRadioButton* enable_ = nullptr;
    wxRadioButton* disable_ = nullptr;
    wxStaticText* label_ = nullptr;
    wxTextCtrl* model_ = nullptr;
};

}  // namespace

wxDialog* MakePadModelDialog(wxWindow* parent, const std::string& stored) {
    return new PadModelDialog(parent, stored);
}

std::optional<std::string> ShowPadModelDialog(wxWindow* parent, const std::string& stored) {
    PadModelDialog dialog(parent, stored);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.result_;
}

}  // namespace plenvo
