// The signing dialogs as modal toolkit dialogs over the container's window:
// no caption, a banner across the top, the labels and control ids of the
// control's resources.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

#include "controls/signing/dialog_texts.h"
#include "controls/signing/scripted_dialogs.h"
#include "platform/msgbox.h"
#include "platform/ui/wx_text.h"

namespace nimbrex {

namespace {

using orvo::ui::FromWx;
using orvo::ui::ToWx;

// The banner (bitmap resource 202 of the original): a band with the product's name.
wxWindow* Banner(wxWindow* parent) {
    // The band is 36 pixels high and as wide as the wxEXPAND in its caller's sizer makes it.
    auto* banner = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 36));
    banner->SetBackgroundColour(wxColour(0x1f, 0x3a, 0x68));
    auto* name = new wxStaticText(banner, wxID_ANY, "Nimbrex");
    name->SetForegroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(name, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    banner->SetSizer(sizer);
    return banner;
}

// Base of every form: a captionless dialog owned by the application's top window when there is
// one. Rows are added top to bottom with Label and Edit. Finish must come last, because it sizes
// the dialog to the rows present at that moment.
class SigningDialog : public wxDialog {
public:
    explicit SigningDialog(int id)
        : wxDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, id, wxEmptyString, wxDefaultPosition,
                   wxDefaultSize, wxBORDER_RAISED | wxSTAY_ON_TOP) {
        // After SetSizer the dialog owns the sizer. The raw pointer is kept only to append rows.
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
        // Forms with their own buttons pass false and get no OK/Cancel row.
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
        // Focus is set after layout so that typing goes straight into the edit.
        edit_->SetFocus();
    }
    std::string Typed() const { return FromWx(edit_->GetValue()); }

private:
    wxTextCtrl* edit_;
};

class ChgPassphraseDlg : public SigningDialog {
public:
    explicit ChgPassphraseDlg(const SigningDialogs::Refusal& refusal)
        : SigningDialog(dialog::kChangePassphraseDialog), refusal_(refusal) {
        Label(dialog::kNewPassphraseLabel);
        new_ = Edit(dialog::kNewPassphraseEdit, wxTE_PASSWORD);
        Label(dialog::kConfirmPassphraseLabel);
        confirm_ = Edit(dialog::kConfirmPassphraseEdit, wxTE_PASSWORD);
        Finish();
        // Binding OK here lets OnOk run the refusal check first. EndModal(wxID_OK) is reached only
        // when the pair is accepted, so a refused pair keeps the dialog open.
        Bind(wxEVT_BUTTON, &ChgPassphraseDlg::OnOk, this, wxID_OK);
        new_->SetFocus();
    }
    // Holds the passphrase only once OnOk has accepted it, and is empty before that.
    std::string Accepted() const { return accepted_; }

private:
    // Passes the typed pair to refusal_. An empty answer stores the passphrase and closes with OK.
    // Any other text is shown as a warning and the dialog stays open.
    void OnOk(wxCommandEvent&) {
        const std::string passphrase = FromWx(new_->GetValue());
        const std::string refused = refusal_(passphrase, FromWx(confirm_->GetValue()));
        if (refused.empty()) {
            accepted_ = passphrase;
            EndModal(wxID_OK);
            return;
        }
        orvo::msgbox::Show("Nimbrex", refused, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Warning);
        if (!passphrase.empty()) {  // a blank passphrase keeps what the confirmation holds
            new_->Clear();
            confirm_->Clear();
        }
        new_->SetFocus();
    }

    SigningDialogs::Refusal refusal_;
    wxTextCtrl* new_;
    wxTextCtrl* confirm_;
    std::string accepted_;
};

class ReturnEditNotesDlg : public SigningDialog {
public:
    explicit ReturnEditNotesDlg(const std::string& title) : SigningDialog(dialog::kNotesDialog) {
        Label(dialog::kNotesLabel);
        sizer_->Add(new wxStaticText(this, dialog::kNotesTitle, ToWx(title)), 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
        // The edits take their ids from kNoteEdits in order, so Notes returns them top to bottom.
        for (int i = 0; i < 4; ++i) edits_[i] = Edit(dialog::kNoteEdits[i]);
        Finish();
        edits_[0]->SetFocus();
    }
    std::array<std::string, 4> Notes() const {
        std::array<std::string, 4> notes;
        for (int i = 0; i < 4; ++i) notes[i] = FromWx(edits_[i]->GetValue());
        return notes;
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
        // wxCB_DROPDOWN lets the user pick one of the reasons or type another. Reason returns
        // whichever text the box shows.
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
    explicit AmmendAddendDlg(const std::string& title) : SigningDialog(dialog::kAmendAddendDialog) {
        Label(dialog::kAmendAddendLabel);
        // The title is shown uppercased in a read-only edit.
        wxString upper = ToWx(title).Upper();
        sizer_->Add(new wxTextCtrl(this, dialog::kAmendAddendTitle, upper, wxDefaultPosition, wxSize(320, -1),
                                   wxTE_READONLY),
                    0, wxEXPAND | wxLEFT | wxRIGHT, 8);
        auto* group = new wxStaticBoxSizer(wxHORIZONTAL, this);
        group->Add(new wxButton(group->GetStaticBox(), dialog::kAmendButton, dialog::kAmend), 0, wxALL, 6);
        group->Add(new wxButton(group->GetStaticBox(), dialog::kAddendButton, dialog::kAddend), 0, wxALL, 6);
        sizer_->Add(group, 0, wxALL | wxALIGN_CENTER, 8);
        // Each choice button ends the modal loop with its own id as the result, which
        // AskAmendAddend maps to "1" or "2".
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(dialog::kAmendButton); }, dialog::kAmendButton);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(dialog::kAddendButton); }, dialog::kAddendButton);
        // Escape closes with wxID_CANCEL even though the form has no Cancel button.
        SetEscapeId(wxID_CANCEL);
        Finish(false);
    }
};

class WxDialogs : public SigningDialogs {
public:
    std::optional<std::string> AskPassphrase() override {
        PassphraseDlg dlg;
        // Any result other than wxID_OK, including closing the window, gives nothing.
        if (dlg.ShowModal() != wxID_OK) return std::nullopt;
        return dlg.Typed();
    }
    std::optional<std::string> AskNewPassphrase(const Refusal& refusal) override {
        ChgPassphraseDlg dlg(refusal);
        if (dlg.ShowModal() != wxID_OK) return std::nullopt;
        return dlg.Accepted();
    }
    std::optional<std::array<std::string, 4>> AskReturnEditNotes(const std::string& title) override {
        ReturnEditNotesDlg dlg(title);
        if (dlg.ShowModal() != wxID_OK) return std::nullopt;
        return dlg.Notes();
    }
    std::optional<std::string> AskReason(const std::vector<std::string>& reasons) override {
        ReasonDCDlg dlg(reasons);
        if (dlg.ShowModal() != wxID_OK) return std::nullopt;
        return dlg.Reason();
    }
    std::optional<std::string> AskAmendAddend(const std::string& title) override {
        AmmendAddendDlg dlg(title);
        const int answer = dlg.ShowModal();
        if (answer == dialog::kAmendButton) return std::string("1");
        if (answer == dialog::kAddendButton) return std::string("2");
        // Escape, closing the window or any other result gives "", not nothing.
        return std::string();
    }
    void ShowAbout() override {
        // A plain dialog rather than a SigningDialog: banner, about text and an OK button. Its
        // result is ignored.
        wxDialog about(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, 1, dialog::kAboutCaption);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(Banner(&about), 0, wxEXPAND);
        sizer->Add(new wxStaticText(&about, wxID_ANY, dialog::kAboutText), 0, wxALL, 12);
        sizer->Add(about.CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_RIGHT, 8);
        about.SetSizerAndFit(sizer);
        about.ShowModal();
    }
};

}  // namespace

std::unique_ptr<SigningDialogs> MakeWxDialogs() { return std::make_unique<WxDialogs>(); }

std::unique_ptr<SigningDialogs> MakeSigningDialogs() {
    const char* log = std::getenv("ORVO_MSGBOX_LOG");
    // A non-empty message-box log forces scripted dialogs even when the toolkit is running.
    // Toolkit dialogs need the variable missing or empty and an application object present.
    if ((!log || !*log) && wxTheApp) return std::make_unique<WxDialogs>();
    return std::make_unique<ScriptedDialogs>();
}

}  // namespace nimbrex
