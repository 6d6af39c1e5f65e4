// The login form inside the main window: a thin view over LoginFormModel.
// Each control event goes to one model handler; the controls then show the
// model's state. The login road (what Connect starts) is built on the
// Connect seam below.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/panel.h>
#include <wx/timer.h>

#include "launcher/app/events.h"
#include "launcher/app/login_form_model.h"
#include "launcher/ui/event_pump.h"
#include "launcher/ui/pointer_tips.h"

class RunnerOptions;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxPopupWindow;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

class LoginRoadWxView;

class LoginPanel : public wxPanel, public LoginFormView, public EventTarget {
public:
    LoginPanel(wxWindow* parent, RunnerOptions& options);
    ~LoginPanel() override;

    uint32_t GetEventTargetId() const { return eventTargetId_; }
    LoginFormModel& Model() { return *model_; }
    RunnerOptions& Options() { return options_; }

    // LoginFormView.
    void FitFrame() override;
    void Focus(Field field) override;
    void ShowPopup(const std::string& text, int lifetimeMs) override;
    void StartCountdown() override;

    // Closes the popup; `cancel` is a click on it (it also stops a countdown).
    void ClosePopup(bool cancel);
    bool HasPopup() const { return popup_ != nullptr; }
    // Replaces the open popup's text (the countdown); nothing without one.
    void SetPopupText(const std::string& text);

    // Shows the model's state in the controls.
    void ShowState();

    // The workers' results, handed on to the login road.
    void OnEvent(Event& event) override;

protected:
    // Connect was pressed with the fields a login needs.
    virtual void Connect();

private:
    void BuildControls();
    void BindEvents();
    // A row of the form's grid: label, control, and beside it the control's
    // check box (or nothing), so that every field has the same width.
    void AddRow(wxSizer* grid, wxStaticText* label, wxWindow* control, wxWindow* beside = nullptr);

    // Runs a model call with the controls' own events muted while they are
    // brought up to date, so nothing echoes back into the model.
    template <typename Call>
    void Forward(Call call);

    void OnConnectButton(wxCommandEvent& event);
    void OnAboutButton(wxCommandEvent& event);
    void OnPopupTimer(wxTimerEvent& event);

    RunnerOptions& options_;
    EventPumpUse pump_;
    uint32_t eventTargetId_;
    std::unique_ptr<LoginFormModel> model_;
    bool syncing_ = false;

    wxComboBox* session_ = nullptr;
    wxCheckBox* default_ = nullptr;
    wxTextCtrl* host_ = nullptr;
    wxComboBox* remoteHost_ = nullptr;
    wxTextCtrl* user_ = nullptr;
    wxTextCtrl* password_ = nullptr;
    wxCheckBox* remember_ = nullptr;
    wxTextCtrl* newPassword_ = nullptr;
    wxTextCtrl* newPasswordAgain_ = nullptr;
    wxComboBox* application_ = nullptr;
    wxTextCtrl* wr_ = nullptr;
    wxTextCtrl* program_ = nullptr;

    wxStaticText* sessionLabel_ = nullptr;
    wxStaticText* remoteHostLabel_ = nullptr;
    wxStaticText* newPasswordLabel_ = nullptr;
    wxStaticText* newPasswordAgainLabel_ = nullptr;
    wxStaticText* applicationLabel_ = nullptr;
    wxStaticText* wrLabel_ = nullptr;
    wxStaticText* programLabel_ = nullptr;

    wxButton* connect_ = nullptr;
    wxButton* save_ = nullptr;
    wxButton* delete_ = nullptr;
    wxButton* about_ = nullptr;

    PointerTips tips_;

    wxPopupWindow* popup_ = nullptr;
    std::unique_ptr<wxTimer> popupTimer_;
    // The login road: what Connect starts, and the workers' events.
    std::unique_ptr<LoginRoadWxView> road_;
};
