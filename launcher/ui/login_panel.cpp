/*
 * LoginPanel is the login form's window. It builds the controls and shows the LoginFormModel's
 * state in them through ShowState. It passes each user edit back to the model through Forward,
 * which then redraws the whole form. It registers itself as an event target and hands every worker
 * event to road_, the LoginRoadWxView that drives the login road. It also owns the single
 * transient popup and its timer, and it reports each close of that popup to the road.
 */
#include "launcher/ui/login_panel.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/popupwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/runner_options.h"
#include "launcher/ui/control_ids.h"
#include "launcher/ui/login_road_view.h"
#include "launcher/ui/main_app.h"
#include "platform/winapi/msgbox.h"
#include "platform/ui/wx_text.h"

namespace {

constexpr int kLabelBorder = 5;
constexpr int kButtonBorder = 5;
constexpr int kFieldPadding = 24;  // a text field's frame and margins
// The least size of every button; BuildControls only ever grows it.
const wxSize kButtonSize(110, 28);

// ChangeValue raises no text event, and the value is written only when it differs, so showing the
// model's state does not echo back into the model.
void ShowText(wxTextCtrl* control, const TextField& field) {
    if (orvo::ui::FromWx(control->GetValue()) != field.value) control->ChangeValue(orvo::ui::ToWx(field.value));
    if (control->IsEnabled() != field.enabled) control->Enable(field.enabled);
}

// The list is rebuilt only when the count or any item differs. For example, items {"a","b"}
// against a control holding {"a","c"} fail at index 1 and are replaced.
void ShowItems(wxComboBox* control, const std::vector<std::string>& items) {
    bool same = control->GetCount() == items.size();
    for (unsigned i = 0; same && i < items.size(); ++i) same = orvo::ui::FromWx(control->GetString(i)) == items[i];
    if (same) return;
    wxArrayString strings;
    for (const std::string& item : items) strings.Add(orvo::ui::ToWx(item));
    control->Set(strings);
}

// A read-only list shows a value only when it is one of its items.
void ShowSelection(wxComboBox* control, const std::string& value) {
    // An empty value clears the selection. FindString is asked for a case-sensitive match, so
    // "Prod" does not select an item "prod".
    const int index = value.empty() ? wxNOT_FOUND : control->FindString(orvo::ui::ToWx(value), true);
    if (control->GetSelection() != index) control->SetSelection(index);
}

// SetValue on a check box raises no click event, so the model is not told of its own state.
void ShowCheck(wxCheckBox* control, bool checked, bool enabled) {
    if (control->GetValue() != checked) control->SetValue(checked);
    if (control->IsEnabled() != enabled) control->Enable(enabled);
}

// True when the visibility changed.
bool ShowRow(std::initializer_list<wxWindow*> windows, bool shown) {
    // The caller lays out again only when this reports a change.
    bool changed = false;
    for (wxWindow* window : windows) {
        if (window->IsShown() != shown) {
            window->Show(shown);
            changed = true;
        }
    }
    return changed;
}

}  // namespace

LoginPanel::LoginPanel(wxWindow* parent, RunnerOptions& options)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      options_(options),
      eventTargetId_(EventTargetHandler::Register(this)) {
    // The model is built before the controls, and the first ShowState uses it.
    model_ = std::make_unique<LoginFormModel>(options_, this);
    BuildControls();
#ifdef __WXGTK__
    // Tab follows the controls' order from the first key on. The toolkit
    // hands that order to GTK only when the program first goes idle, which
    // on a busy machine comes after the window can take keys; until then GTK
    // orders by position, and Tab from User lands on the Delete button
    // beside it, so a password typed ahead went to that button.
    RealizeTabOrder();
#endif
    BindEvents();
    // The road is created after the controls and bindings, because its view works on the panel's
    // controls.
    road_ = std::make_unique<LoginRoadWxView>(this);
    // The first load of flags and sessions runs through Forward, so the form shows its result at
    // once.
    Forward([this] {
        model_->ApplyAdvancedFlags();
        model_->LoadSessions();
    });
}

void LoginPanel::OnEvent(Event& event) {
    // Registration happens in the member initializers, so an event can arrive before road_ exists;
    // such an event is dropped.
    if (road_) road_->OnWorkerEvent(event);
}

LoginPanel::~LoginPanel() {
    // Unregistering first stops worker events from reaching a panel that is going away. Stopping
    // the timer keeps OnPopupTimer from firing afterwards. The road is not told of this last popup
    // close.
    EventTargetHandler::Unregister(eventTargetId_);
    if (popupTimer_) popupTimer_->Stop();
    if (popup_) popup_->Destroy();
}

// The grid has three columns. A row without a control beside it gets an empty spacer, so the next
// row still starts in the label column.
void LoginPanel::AddRow(wxSizer* grid, wxStaticText* label, wxWindow* control, wxWindow* beside) {
    grid->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALL, kLabelBorder);
    grid->Add(control, 1, wxEXPAND | wxALL, kLabelBorder);
    if (beside) {
        grid->Add(beside, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    } else {
        grid->AddSpacer(0);
    }
}

void LoginPanel::BuildControls() {
    auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_ANY, text); };

    sessionLabel_ = label(_("Session:"));
    session_ = new wxComboBox(this, ID_SESSION, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                              wxCB_DROPDOWN);
    tips_.Set(session_, _("Create a unique name for this session"));
    default_ = new wxCheckBox(this, ID_DEFAULT, _(" Default"));

    wxStaticText* hostLabel = label(_("Host:"));
    host_ = new wxTextCtrl(this, ID_HOST);
    tips_.Set(host_, _("Enter the host name or ip address for this session"));

    remoteHostLabel_ = label(_("Remote Host:                 "));
    remoteHost_ = new wxComboBox(this, ID_REMOTE_HOST, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                 wxCB_READONLY);
    tips_.Set(remoteHost_, _("Select the Remote Server"));

    wxStaticText* userLabel = label(_("User:"));
    user_ = new wxTextCtrl(this, ID_USER);
    tips_.Set(user_, _("Enter the user name for this session"));

    wxStaticText* passwordLabel = label(_("Password:                      "));
    password_ = new wxTextCtrl(this, ID_PASSWORD, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    tips_.Set(password_, _("Enter your password"));
    remember_ = new wxCheckBox(this, ID_REMEMBER, _(" Remember"));
    tips_.Set(remember_, _("You must click Save to store the password!"));

    newPasswordLabel_ = label(_("New Password:"));
    newPassword_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_PASSWORD | wxWANTS_CHARS);
    newPasswordAgainLabel_ = label(_("New Password (again):"));
    newPasswordAgain_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);

    applicationLabel_ = label(_("Application:"));
    application_ = new wxComboBox(this, ID_APPLICATION, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                  wxCB_READONLY);
    tips_.Set(application_, _("Select the application to run"));

    wrLabel_ = label(_("WR #:"));
    wr_ = new wxTextCtrl(this, wxID_ANY);
    tips_.Set(wr_, _("(Advanced) Work Request Number"));
    wr_->SetHelpText(_("(Advanced) Work Request Number"));

    programLabel_ = label(_("Program:"));
    program_ = new wxTextCtrl(this, ID_PROGRAM, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    tips_.Set(program_, _("(Advanced) Enter a program to run"));
    program_->SetHelpText(_("(Advanced) Enter a program to run"));

    // Default and Remember stand in a column of their own beside the
    // fields, so the Password field is as wide as the others and shows what
    // it holds.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    // Only the field column takes extra width; labels and the beside column keep their best
    // widths.
    grid->AddGrowableCol(1);
    // Room for a host name or a password of twenty characters, where the
    // toolkit's least would cut a remembered password off.
    host_->SetMinSize(wxSize(host_->GetTextExtent(wxString(20, '0')).x + kFieldPadding, -1));
    AddRow(grid, sessionLabel_, session_, default_);
    AddRow(grid, hostLabel, host_);
    AddRow(grid, remoteHostLabel_, remoteHost_);
    AddRow(grid, userLabel, user_);
    AddRow(grid, passwordLabel, password_, remember_);
    AddRow(grid, newPasswordLabel_, newPassword_);
    AddRow(grid, newPasswordAgainLabel_, newPasswordAgain_);
    AddRow(grid, applicationLabel_, application_);
    AddRow(grid, wrLabel_, wr_);
    AddRow(grid, programLabel_, program_);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(grid, 0, wxEXPAND);
    // An empty label with a 6-pixel border leaves a gap under the fields.
    left->Add(new wxStaticText(this, wxID_ANY, wxEmptyString), 0, wxEXPAND | wxALL, 6);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    // Each button goes into the right-hand column in the order it is made, which is also its order
    // on screen.
    auto button = [this, buttons](int id, const wxString& text) {
        auto* b = new wxButton(this, id, text, wxDefaultPosition, kButtonSize);
        buttons->Add(b, 0, wxALL, kButtonBorder);
        return b;
    };
    connect_ = button(ID_CONNECT, _("Connect"));
    // Enter in the form presses Connect.
    connect_->SetDefault();
    save_ = button(ID_SAVE, _("Save"));
    tips_.Set(save_, _("Save this session (passwords will not be saved)"));
    delete_ = button(ID_DELETE, _("Delete"));
    tips_.Set(delete_, _("Delete this saved session"));
    button(ID_CHANGE_PASSWORD, _("Change Password"));
    about_ = button(ID_ABOUT, _("About"));
    // A 5 × 5 spacer sets Exit apart from the other buttons.
    buttons->Add(5, 5);
    button(ID_EXIT, _("Exit"));
    // 110 x 28 at the least; wider when this system's font needs it, all alike.
    wxSize size = kButtonSize;
    // The first pass grows the size to the largest best size among the buttons; the spacer is
    // skipped because it is not a window. For example, best sizes 100×28 and 130×30 give 130×30.
    for (wxSizerItem* item : buttons->GetChildren()) {
        if (item->IsWindow()) size.IncTo(item->GetWindow()->GetBestSize());
    }
    // The second pass gives every button that same least size.
    for (wxSizerItem* item : buttons->GetChildren()) {
        if (item->IsWindow()) item->GetWindow()->SetMinSize(size);
    }

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 1, wxEXPAND);
    row->Add(buttons, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 1, wxEXPAND);
    SetSizer(top);

    // Hidden until the session or the user asks for them.
    ShowRow({remoteHostLabel_, remoteHost_, newPasswordLabel_, newPassword_, newPasswordAgainLabel_,
             newPasswordAgain_},
            false);
}

// Forward runs one model call and then redraws the whole form, so a model change that touches
// other fields shows everywhere. syncing_ stays set throughout, so events raised while controls
// are being updated do not reach the model.
template <typename Call>
void LoginPanel::Forward(Call call) {
    if (syncing_) return;  // a control changed by ShowState, not by the user
    syncing_ = true;
    call();
    ShowState();
    syncing_ = false;
}

void LoginPanel::BindEvents() {
    // The event's string is handed to the model as UTF-8.
    auto text = [](wxCommandEvent& event) { return event.GetString().utf8_string(); };

    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { Forward([&] { model_->OnDefaultClicked(e.IsChecked()); }); },
         ID_DEFAULT);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { Forward([&] { model_->OnRememberClicked(e.IsChecked()); }); },
         ID_REMEMBER);
    Bind(wxEVT_COMBOBOX,
         [this, text](wxCommandEvent& e) { Forward([&] { model_->OnSessionSelected(text(e)); }); }, ID_SESSION);
    Bind(wxEVT_COMBOBOX,
         [this, text](wxCommandEvent& e) { Forward([&] { model_->OnApplicationSelected(text(e)); }); },
         ID_APPLICATION);
    Bind(wxEVT_COMBOBOX,
         [this, text](wxCommandEvent& e) { Forward([&] { model_->OnRemoteHostSelected(text(e)); }); },
         ID_REMOTE_HOST);

    // The text fields are bound on the control itself and read the control's current value, not
    // the event's string.
    session_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        Forward([&] { model_->OnSessionTextChanged(orvo::ui::FromWx(session_->GetValue())); });
    });
    host_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        Forward([&] { model_->OnHostChanged(orvo::ui::FromWx(host_->GetValue())); });
    });
    user_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        Forward([&] { model_->OnUserChanged(orvo::ui::FromWx(user_->GetValue())); });
    });
    password_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        Forward([&] { model_->OnPasswordChanged(orvo::ui::FromWx(password_->GetValue())); });
    });
    newPassword_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        Forward([&] { model_->OnNewPasswordChanged(orvo::ui::FromWx(newPassword_->GetValue())); });
    });
    newPasswordAgain_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        Forward([&] { model_->OnNewPasswordAgainChanged(orvo::ui::FromWx(newPasswordAgain_->GetValue())); });
    });
    wr_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        Forward([&] { model_->OnWorkRequestChanged(orvo::ui::FromWx(wr_->GetValue())); });
    });
    program_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        Forward([&] { model_->OnProgramChanged(orvo::ui::FromWx(program_->GetValue())); });
    });
    // Focus reaches the model without Forward, so no redraw follows. Skip lets the toolkit's own
    // focus handling go on.
    user_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        model_->OnUserFocused();
        e.Skip();
    });

    // Exit bypasses the model and the road.
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ExitApplication(); }, ID_EXIT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Forward([&] { model_->OnChangePasswordClicked(); }); },
         ID_CHANGE_PASSWORD);
    Bind(wxEVT_BUTTON, &LoginPanel::OnConnectButton, this, ID_CONNECT);
    // Save and Delete act on the session name the model holds, not on the combo box's text.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Forward([&] { model_->SaveSession(model_->State().session); }); },
         ID_SAVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Forward([&] { model_->DeleteSession(model_->State().session); }); },
         ID_DELETE);
    Bind(wxEVT_BUTTON, &LoginPanel::OnAboutButton, this, ID_ABOUT);
    Bind(wxEVT_TIMER, &LoginPanel::OnPopupTimer, this, ID_POPUP_TIMER);
}

void LoginPanel::ShowState() {
    const LoginFormState& s = model_->State();
    bool relayout = false;

    // relayout collects every visibility change, so Layout runs at most once per call.
    relayout |= ShowRow({sessionLabel_, session_, default_}, s.sessionRowShown);
    ShowItems(session_, s.sessionTitles);
    if (orvo::ui::FromWx(session_->GetValue()) != s.session) session_->ChangeValue(orvo::ui::ToWx(s.session));
    // Default is always enabled; only its check follows the model.
    ShowCheck(default_, s.defaultChecked, true);

    ShowText(host_, s.host);
    ShowText(user_, s.user);
    ShowText(password_, s.password);
    ShowText(newPassword_, s.newPassword);
    ShowText(newPasswordAgain_, s.newPasswordAgain);
    ShowText(wr_, s.wr);
    ShowText(program_, s.program);

    relayout |= ShowRow({remember_}, s.rememberShown);
    ShowCheck(remember_, s.rememberChecked, s.rememberEnabled);

    relayout |= ShowRow({remoteHostLabel_, remoteHost_}, s.remoteHostRowShown);
    ShowItems(remoteHost_, s.remoteHosts);
    ShowSelection(remoteHost_, s.remoteHost);

    relayout |= ShowRow({newPasswordLabel_, newPassword_, newPasswordAgainLabel_, newPasswordAgain_},
                        s.newPasswordRowsShown);
    relayout |= ShowRow({wrLabel_, wr_}, s.wrRowShown);
    relayout |= ShowRow({programLabel_, program_}, s.programRowShown);

    relayout |= ShowRow({applicationLabel_, application_}, s.applicationRowShown);
    ShowItems(application_, s.applications);
    ShowSelection(application_, s.application);

    connect_->Enable(s.connectEnabled);
    save_->Enable(s.saveEnabled);
    delete_->Enable(s.deleteEnabled);
    tips_.Set(about_, orvo::ui::ToWx(s.aboutTooltip));

    // Without a visibility change, the sizes stay as they are and no layout is needed.
    if (relayout) Layout();
    // Enable calls above may have turned back on controls the road disabled for a running login,
    // so the road disables them again last.
    if (road_) road_->KeepChildrenDisabled();
}

void LoginPanel::FitFrame() {
    // Setting syncing_ keeps control events raised by this ShowState away from the model. The
    // previous value is restored, because FitFrame can run inside a Forward.
    const bool wasSyncing = syncing_;
    syncing_ = true;
    ShowState();
    syncing_ = wasSyncing;
    Layout();
    wxWindow* frame = GetParent();
    if (!frame || !GetSizer()) return;
    // The frame's inside is the form, no more: the status bar lies below it.
    frame->SetClientSize(GetSizer()->GetMinSize());
    frame->Refresh();
}

void LoginPanel::Focus(Field field) {
    switch (field) {
        case Field::Host:
            host_->SetFocus();
            break;
        case Field::User:
            user_->SetFocus();
            // Selecting all makes typed text replace the user name.
            user_->SelectAll();
            break;
        case Field::Password:
            password_->SetFocus();
            break;
        case Field::NewPassword:
            newPassword_->SetFocus();
            break;
    }
}

void LoginPanel::ShowPopup(const std::string& text, int lifetimeMs) {
    // Only one popup exists at a time. Closing the previous one reports it to the road as closed
    // by its timer (cancel false).
    ClosePopup(false);
    // The timer is owned by the panel under ID_POPUP_TIMER, which is the id OnPopupTimer is bound
    // to.
    if (!popupTimer_) popupTimer_ = std::make_unique<wxTimer>(this, ID_POPUP_TIMER);

    popup_ = new wxPopupWindow(this, wxBORDER_SIMPLE);
    // The popup is inset 5 pixels on each side: the panel's size less 10, placed at client point
    // (5,5) turned into screen coordinates.
    popup_->SetSize(GetSize() - wxSize(10, 10));
    popup_->Position(ClientToScreen(wxPoint(5, 5)), wxSize(0, 0));
    auto* message = new wxStaticText(popup_, wxID_ANY, orvo::ui::ToWx(text));
    // Wrapping at the panel's width less 40 leaves room for the 15-pixel margins on each side.
    message->Wrap(GetSize().GetWidth() - 40);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(10);
    sizer->Add(message, 0, wxLEFT | wxRIGHT, 15);
    sizer->AddSpacer(10);
    popup_->SetSizerAndFit(sizer);
    // The close is deferred with CallAfter, so the popup is not torn down inside its own mouse
    // handler. A click counts as a cancel.
    auto close = [this](wxMouseEvent&) { CallAfter([this] { ClosePopup(true); }); };
    popup_->Bind(wxEVT_LEFT_DOWN, close);
    // The label covers most of the popup and takes its own clicks, so it is bound too.
    message->Bind(wxEVT_LEFT_DOWN, close);
    popup_->Show();
    // With a lifetime of zero or less, the popup stays until it is clicked.
    if (lifetimeMs > 0) popupTimer_->StartOnce(lifetimeMs);
}

void LoginPanel::ClosePopup(bool cancel) {
    // The timer is stopped even when no popup is open, so a pending tick cannot close a later
    // popup.
    if (popupTimer_) popupTimer_->Stop();
    if (!popup_) return;
    popup_->Hide();
    // It may be closing from its own click handler.
    wxTheApp->ScheduleForDestruction(popup_);
    // popup_ is cleared before the road is told, so the road can open a new popup from
    // OnPopupClosed without that popup closing this one again.
    popup_ = nullptr;
    if (road_) road_->Road().OnPopupClosed(cancel);
}

void LoginPanel::SetPopupText(const std::string& text) {
    if (!popup_) return;
    // Every static text in the popup gets the new text and is wrapped again; Fit then resizes the
    // popup to it.
    for (wxWindow* child : popup_->GetChildren()) {
        if (auto* message = wxDynamicCast(child, wxStaticText)) {
            message->SetLabel(orvo::ui::ToWx(text));
            message->Wrap(GetSize().GetWidth() - 40);
        }
    }
    popup_->Fit();
}

void LoginPanel::StartCountdown() {
    if (road_) road_->Road().StartCountdown();
}

// A timer close is reported as not cancelled.
void LoginPanel::OnPopupTimer(wxTimerEvent&) { ClosePopup(false); }

void LoginPanel::OnConnectButton(wxCommandEvent&) {
    LoginFormModel& model = *model_;
    // A remote login with fields missing does not start. Instead the Connect button is brought up
    // to date; a local host skips this check.
    if (!model.IsLocalHost() && !model.HasLoginFields()) {
        Forward([&] { model.UpdateConnectButton(); });
        return;
    }
    Connect();
}

// No check happens here; a caller of Connect relies on road_ existing and on the form allowing a
// connect.
void LoginPanel::Connect() { road_->Road().OnConnectButton(); }

// The About text comes from the model and is shown in a modal message box.
void LoginPanel::OnAboutButton(wxCommandEvent&) { orvo::msgbox::Show("Morwen", LoginFormModel::AboutText()); }
