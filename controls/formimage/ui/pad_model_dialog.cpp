/*
 * Shows a PadModelForm as a modal wx dialog, while the form keeps the rules. Radio clicks go to
 * the form's ClickEnable and ClickDisable, and Sync then enables or disables the model label and
 * text box to match the form's modelEnabled. On Accept, the typed model is copied into the form.
 * The dialog closes only if the form's Accept allows it; otherwise a message appears and the
 * dialog stays open. ShowPadModelForm builds the form from the request's fields and returns
 * Answer's text, or nullopt on cancel.
 */
#include "controls/formimage/ui/pad_model_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>

#include "controls/formimage/logic/pad_model_form.h"
#include "platform/winapi/msgbox.h"
#include "platform/ui/wx_text.h"

namespace plenvo {

namespace {

class PadModelDialog : public wxDialog {
public:
    // The dialog works on its own copy of the form, so the caller's form is not changed.
    explicit PadModelDialog(const PadModelForm& form) : wxDialog(nullptr, wxID_ANY, kPadModelCaption), form_(form) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* purpose = new wxStaticText(this, wxID_ANY, kPadModelPurpose, wxDefaultPosition, wxDefaultSize, 0,
                                         "Label1");
        purpose->Wrap(420);
        sizer->Add(purpose, 0, wxALL, 10);
        auto* frame = new wxStaticBoxSizer(wxVERTICAL, this, kPadModelFrame);
        // The controls in the frame are parented to its static box, as wxStaticBoxSizer expects.
        enable_ = new wxRadioButton(frame->GetStaticBox(), wxID_ANY, kPadModelEnabled, wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP, wxDefaultValidator, "optEnable");
        disable_ = new wxRadioButton(frame->GetStaticBox(), wxID_ANY, kPadModelDisabled, wxDefaultPosition,
                                     wxDefaultSize, 0, wxDefaultValidator, "optDisable");
        frame->Add(enable_, 0, wxALL, 4);
        frame->Add(disable_, 0, wxALL, 4);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        label_ = new wxStaticText(frame->GetStaticBox(), wxID_ANY, kPadModelLabel, wxDefaultPosition, wxDefaultSize, 0,
                                  "lblModel");
        model_ = new wxTextCtrl(frame->GetStaticBox(), wxID_ANY, orvo::ui::ToWx(form_.model), wxDefaultPosition,
                                wxSize(200, -1), 0, wxDefaultValidator, "txtModel");
        row->Add(label_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        row->Add(model_, 1);
        frame->Add(row, 0, wxEXPAND | wxALL, 4);
        sizer->Add(frame, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
        sizer->Add(new wxStaticText(this, wxID_ANY, kPadModelNoneHint, wxDefaultPosition, wxDefaultSize, 0, "Label3"), 0,
                   wxALL, 10);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        auto* accept = new wxButton(this, wxID_OK, kPadModelAcceptButton);
        buttons->Add(accept, 0, wxRIGHT, 6);
        buttons->Add(new wxButton(this, wxID_CANCEL, kPadModelCancelButton));
        sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
        SetSizerAndFit(sizer);
        // The buttons take their starting state from the form only after the layout is built.
        enable_->SetValue(form_.optEnable);
        disable_->SetValue(!form_.optEnable);
        enable_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            form_.ClickEnable();
            Sync();
        });
        // Disabling also moves focus to the model box.
        disable_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            form_.ClickDisable();
            Sync();
            model_->SetFocus();
        });
        accept->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // The current text is copied into the form first, so Accept judges what is typed now.
            form_.model = orvo::ui::FromWx(model_->GetValue());
            if (form_.Accept()) {
                EndModal(wxID_OK);
                return;
            }
            orvo::msgbox::Show("Plenvo", kPadModelNeedModel, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
            model_->SetFocus();
        });
        // Sync runs once at the start so the box's enabled state matches the form before any
        // click.
        Sync();
        CentreOnScreen();
    }

    // The fields as the generic form answers them.
    std::string Answer() const {
        // For example, an enabled form with model X gives "optEnable=1\ntxtModel=X".
        return std::string("optEnable=") + (form_.optEnable ? "1" : "0") + "\ntxtModel=" + form_.model;
    }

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

std::optional<std::string> ShowPadModelForm(const orvo::prompt::Request& request) {
    // Missing fields read as empty strings through operator[].
    std::map<std::string, std::string> fields = orvo::prompt::FormFields(request, "");
    PadModelForm form = PadModelForm::Load(fields["txtModel"]);
    // Any value but "1", including a missing field, selects disable.
    if (fields["optEnable"] == "1") form.ClickEnable();
    else form.ClickDisable();
    PadModelDialog dialog(form);
    // Cancel or closing the dialog returns no answer.
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.Answer();
}

}  // namespace plenvo
