// The login form's side of the login road: owns the road and its workers,
// receives the workers' events and the countdown timer on the form, and
// carries out what the road asks of the window (popups, controls disabled
// during a login, the main window hidden while the client runs).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "launcher/app/events.h"
#include "launcher/road/login_road.h"
#include "launcher/road/road_workers.h"

class LoginPanel;
class wxWindow;

class LoginRoadWxView : public LoginRoadView {
public:
    explicit LoginRoadWxView(LoginPanel* panel);
    ~LoginRoadWxView() override;

    LoginRoad& Road() { return road_; }

    // A worker's result for the form: what the road makes of it.
    void OnWorkerEvent(Event& event);

    // After the form has shown the model's state: the controls the road
    // disabled stay disabled until it gives them back.
    void KeepChildrenDisabled();

    // LoginRoadView.
    void DisableChildren() override;
    void EnableChildren() override;
    void ShowState() override;
    void FitFrame() override;
    void ShowPopup(const std::string& text, int lifetimeMs) override;
    void SetPopupText(const std::string& text) override;
    void StartCountdownTimer(int intervalMs) override;
    void StopCountdownTimer() override;
    void HideWindow() override;
    void ShowWindow() override;
    bool Relaunch(const std::string& fetchedPath, const std::string& manifestHash) override;
    void ExitApplication() override;

private:
    LoginPanel* panel_;
    RealRoadWorkers workers_;
    LoginRoad road_;
    std::vector<wxWindow*> disabled_;
    wxWindow* focus_ = nullptr;
    std::unique_ptr<wxTimer> countdown_;
};
