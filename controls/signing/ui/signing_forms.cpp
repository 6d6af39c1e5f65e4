/*
 * Builds the toolkit forms for the signing questions and supplies them to the prompt seam under
 * the dialogs' form names. Each Show function takes the seam's Request, runs one modal form, and
 * returns nothing or the text that form kind answers with. That text is plain for passphrase and
 * reason, "field=value" lines for the new passphrase and notes, and "0" or "1" for amend or
 * addend. The change-passphrase form holds a reference to its request, so it can use the refuse
 * callback and the refusal display while open.
 */
#include "controls/signing/ui/signing_forms.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <optional>
#include <string>

#include "controls/signing/logic/dialog_texts.h"
#include "platform/winapi/prompts.h"
#include "platform/ui/wx_text.h"

namespace nimbrex {

namespace {

using orvo::prompt::Request;
using orvo::ui::FromWx;
using orvo::ui::ToWx;

// The banner (bitmap resource 202): a band with the product's name.
wxWindow* Banner(wxWindow* parent) {
    auto* banner = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 36));
    banner->SetBackgroundColour(wxColour(0x1f, 0x3a, 0x68));
    auto* name = new wxStaticText(banner, wxID_ANY, "Nimbrex");
    name->SetForegroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(name, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    banner->SetSizer(sizer);
    return banner;
}

// Rows are added top to bottom. Finish must run last, because it sets the size from the rows
// present at that call and centres the dialog on its parent.
class SigningDialog : public wxDialog {
public:
    explicit SigningDialog(int id)
        : wxDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, id, wxEmptyString, wxDefaultPosition,
                   wxDefaultSize, wxBORDER_RAISED | wxSTAY_ON_TOP) {
        sizer_ = new wxBoxSizer(wxVERTICAL);
        sizer_->Add(Banner(this), 0, wxEXPAND);
        SetSizer(sizer_);
    }

protected:
    void Label(const char* text) { sizer_->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALL, 8); }
    wxTextCtrl* Edit(int id, long style = 0) {
        auto* edit = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(320, -1), style);
        sizer_->Add(edit, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
        return edit;
    }
    void Finish(bool okCancel = true) {
        if (okCancel) sizer_->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 8);
        sizer_->SetSizeHints(this);
        CentreOnParent();
    }
    wxBoxSizer* sizer_;
};

class PassphraseDlg : public SigningDialog {
public:
    PassphraseDlg() : SigningDialog(dialog::kPassphraseDialog) {
        Label(dialog::kPassphraseLabel);
        edit_ = Edit(dialog::kPassphraseEdit, wxTE_PASSWORD);
        Finish();
        edit_->SetFocus();
    }
    std::string Typed() const { return FromWx(edit_->GetValue()); }

private:
    wxTextCtrl* edit_;
};

// Checks the pair on OK and stays open while the request refuses it.
class ChgPassphraseDlg : public SigningDialog {
public:
    // request_ is only a reference, so the Request must outlive the form. ShowNewPassphrase keeps
    // both alive for the whole modal run.
    explicit ChgPassphraseDlg(const Request& request) : SigningDialog(dialog::kChangePassphraseDialog), request_(request) {
        Label(dialog::kNewPassphraseLabel);
        new_ = Edit(dialog::kNewPassphraseEdit, wxTE_PASSWORD);
        Label(dialog::kConfirmPassphraseLabel);
        confirm_ = Edit(dialog::kConfirmPassphraseEdit, wxTE_PASSWORD);
        Finish();
        Bind(wxEVT_BUTTON, &ChgPassphraseDlg::OnOk, this, wxID_OK);
        new_->SetFocus();
    }
    // Values are joined as typed, without escaping. Example: fields named a and b with edits "x1"
    // and "x1" give "a=x1\nb=x1".
    std::string Answer() const {
        return std::string(dialog::kNewPassphraseField) + "=" + FromWx(new_->GetValue()) + "\n" +
               dialog::kConfirmPassphraseField + "=" + FromWx(confirm_->GetValue());
    }

private:
    void OnOk(wxCommandEvent&) {
        // With no refuse callback, any pair is accepted. Otherwise the callback sees exactly the
        // text Answer returns, and "" means accept.
        const std::string refused = request_.refuse ? request_.refuse(Answer()) : std::string();
        if (refused.empty()) {
            EndModal(wxID_OK);
            return;
        }
        // The refusal is shown the way the request prescribes, and the form stays open.
        orvo::prompt::ShowRefusal(request_, refused);
        if (!new_->IsEmpty()) {  // a blank passphrase keeps what the confirmation holds
            new_->Clear();
            confirm_->Clear();
        }
        new_->SetFocus();
    }

    const Request& request_;
    wxTextCtrl* new_;
    wxTextCtrl* confirm_;
};

class ReturnEditNotesDlg : public SigningDialog {
public:
    explicit ReturnEditNotesDlg(const std::string& title) : SigningDialog(dialog::kNotesDialog) {
        Label(dialog::kNotesLabel);
        sizer_->Add(new wxStaticText(this, dialog::kNotesTitle, ToWx(title)), 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
        for (int i = 0; i < 4; ++i) edits_[i] = Edit(dialog::kNoteEdits[i]);
        Finish();
        edits_[0]->SetFocus();
    }
    // Newlines go only between entries, never after the last. Example: notes "x", "", "", "" give
    // "F0=x\nF1=\nF2=\nF3=", where F0 to F3 are the names in kNoteFields.
    std::string Answer() const {
        std::string answer;
        for (int i = 0; i < 4; ++i) {
            answer += (i ? "\n" : "") + std::string(dialog::kNoteFields[i]) + "=" + FromWx(edits_[i]->GetValue());
        }
        return answer;
    }

private:
    wxTextCtrl* edits_[4];
};

class ReasonDCDlg : public SigningDialog {
public:
    explicit ReasonDCDlg(const std::vector<std::string>& reasons) : SigningDialog(dialog::kReasonDialog) {
        Label(dialog::kReasonLabel);
        wxArrayString choices;
        for (const std::string& reason : reasons) choices.Add(ToWx(reason));
        combo_ = new wxComboBox(this, dialog::kReasonCombo, wxEmptyString, wxDefaultPosition, wxSize(320, -1),
                                choices, wxCB_DROPDOWN);
        sizer_->Add(combo_, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
        Finish();
        combo_->SetFocus();
    }
    std::string Reason() const { return FromWx(combo_->GetValue()); }

private:
    wxComboBox* combo_;
};

class AmmendAddendDlg : public SigningDialog {
public:
    explicit AmmendAddendDlg(const std::string& upperTitle) : SigningDialog(dialog::kAmendAddendDialog) {
        Label(dialog::kAmendAddendLabel);
        // The caller's text is shown as given, in a read-only edit; this form does no uppercasing.
        sizer_->Add(new wxTextCtrl(this, dialog::kAmendAddendTitle, ToWx(upperTitle), wxDefaultPosition,
                                   wxSize(320, -1), wxTE_READONLY),
                    0, wxEXPAND | wxLEFT | wxRIGHT, 8);
        auto* group = new wxStaticBoxSizer(wxHORIZONTAL, this);
        group->Add(new wxButton(group->GetStaticBox(), dialog::kAmendButton, dialog::kAmend), 0, wxALL, 6);
        group->Add(new wxButton(group->GetStaticBox(), dialog::kAddendButton, dialog::kAddend), 0, wxALL, 6);
        sizer_->Add(group, 0, wxALL | wxALIGN_CENTER, 8);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(dialog::kAmendButton); }, dialog::kAmendButton);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(dialog::kAddendButton); }, dialog::kAddendButton);
        // No Cancel button to press: Escape ends the form itself, as closing
        // the window does, with no choice.
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
            // Other keys are skipped on, so the buttons still receive them.
            if (IsEscapeKey(key)) EndModal(wxID_CANCEL);
            else key.Skip();
        });
        Finish(false);
    }
};

// Each form answers as the seam's prompt of its kind does.
std::optional<std::string> ShowPassphrase(const Request&) {
    // The request is not read, because this form's label is fixed.
    PassphraseDlg dlg;
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return dlg.Typed();
}

std::optional<std::string> ShowNewPassphrase(const Request& request) {
    ChgPassphraseDlg dlg(request);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return dlg.Answer();
}

std::optional<std::string> ShowNotes(const Request& request) {
    // The notes form shows the request's defaultText as its title.
    ReturnEditNotesDlg dlg(request.defaultText);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return dlg.Answer();
}

std::optional<std::string> ShowReason(const Request& request) {
    // The request's choices fill the drop-down list.
    ReasonDCDlg dlg(request.choices);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return dlg.Reason();
}

std::optional<std::string> ShowAmendAddend(const Request& request) {
    AmmendAddendDlg dlg(request.defaultText);
    const int answer = dlg.ShowModal();
    // Amend gives "0" and addend gives "1". Escape or closing the window gives nothing, unlike the
    // scripted dialogs.
    if (answer == dialog::kAmendButton) return std::string("0");
    if (answer == dialog::kAddendButton) return std::string("1");
    return std::nullopt;
}

}  // namespace

// Registers each Show function under its form name. NimbrexApp calls this before it creates the
// module.
void SupplySigningForms() {
    orvo::prompt::SupplyForm(dialog::kPassphraseForm, ShowPassphrase);
    orvo::prompt::SupplyForm(dialog::kNewPassphraseForm, ShowNewPassphrase);
    orvo::prompt::SupplyForm(dialog::kNotesForm, ShowNotes);
    orvo::prompt::SupplyForm(dialog::kReasonForm, ShowReason);
    orvo::prompt::SupplyForm(dialog::kAmendAddendForm, ShowAmendAddend);
}

}  // namespace nimbrex
