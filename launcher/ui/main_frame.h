// kelvor's only top-level window: a small fixed frame holding the login form
// and a two-field status bar. It shows the Logger's status texts, refuses to
// be maximized, and turns SIGUSR1 (the old window message 2022) into the
// run's back-to-login flag.
#pragma once

#include <cstdint>
#include <string>

#include <wx/frame.h>

#include "launcher/app/events.h"
#include "launcher/ui/event_pump.h"

class LoginPanel;
class RunnerOptions;

class MainFrame : public wxFrame, public EventTarget {
public:
    explicit MainFrame(RunnerOptions& options);
    ~MainFrame() override;

    uint32_t GetEventTargetId() const { return eventTargetId_; }
    LoginPanel* GetLoginPanel() const { return loginPanel_; }

    // Shows the frame and brings it to the top (the form is back after a client).
    void Raise() override;

    static const char kTitle[];
    static const char kSharedTitle[];

private:
    // EVT_LOG_STATUS: 1 and 2 the status fields, 3 a popup on the form.
    void OnEvent(Event& event) override;
    // Sets the text of status field 0 or 1.
    void ShowStatus(int field, const std::string& text);
    void OnSize(wxSizeEvent& event);
    void OnMaximize(wxMaximizeEvent& event);

    EventPumpUse pump_;
    uint32_t eventTargetId_;
    RunnerOptions& options_;
    LoginPanel* loginPanel_ = nullptr;
};
