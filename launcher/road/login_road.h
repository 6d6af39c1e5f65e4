// The login road of the login form: what happens from Connect to the running
// client and back. It decides, on the GUI thread, from the workers' results
// (which the form receives as events and hands on here) when to fetch, parse,
// update, check, start the client, end the program or bring the form back.
// It knows no widget: the form's fields come from LoginFormModel, and the
// window-side effects go through LoginRoadView.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "launcher/app/connection.h"

class LoginFormModel;
class Manifest;
class RoadWorkers;
class RunnerOptions;

// What the road asks of the window it runs in.
class LoginRoadView {
public:
    virtual ~LoginRoadView() = default;

    // Disables every enabled child control of the form except Exit and
    // remembers them; EnableChildren gives them back.
    virtual void DisableChildren() = 0;
    virtual void EnableChildren() = 0;
    // The model's state changed: show it (the remembered controls stay disabled).
    virtual void ShowState() = 0;
    // Lays the form out and sizes the frame to it.
    virtual void FitFrame() = 0;

    // One transient message over the form at a time; it closes after
    // `lifetimeMs` (when > 0) or on a click, and then tells the road
    // (LoginRoad::OnPopupClosed).
    virtual void ShowPopup(const std::string& text, int lifetimeMs) = 0;
    // Replaces the text of the open popup; nothing without one.
    virtual void SetPopupText(const std::string& text) = 0;

    // The countdown's repeating timer; each tick calls LoginRoad::OnCountdownTick.
    virtual void StartCountdownTimer(int intervalMs) = 0;
    virtual void StopCountdownTimer() = 0;

    // The main window while the client runs, and back.
    virtual void HideWindow() = 0;
    virtual void ShowWindow() = 0;

    // Starts the fetched kelvor when its digest is `manifestHash` and asks the
    // program to end; false when nothing was started.
    virtual bool Relaunch(const std::string& fetchedPath, const std::string& manifestHash) = 0;
    virtual void ExitApplication() = 0;
};

class LoginRoad {
public:
    static constexpr int kPopupMs = 3000;
    static constexpr int kCountdownTickMs = 1000;
    static constexpr int kCountdownNoticeMs = 10000;
    // The tick that shows the notice, and the one that connects.
    static constexpr int kCountdownNoticeTick = 2;
    static constexpr int kCountdownConnectTick = 12;

    // Shown when a failure carries no text of its own.
    static const char kFailedToConnect[];

    LoginRoad(LoginFormModel& model, RunnerOptions& options, LoginRoadView& view, RoadWorkers& workers);
    ~LoginRoad();

    LoginRoad(const LoginRoad&) = delete;
    LoginRoad& operator=(const LoginRoad&) = delete;

    // The folder whose "bin" holds one cache folder per manifest (default:
    // the running program's folder).
    void SetLauncherFolder(const std::string& folder) { launcherFolder_ = folder; }

    // The Connect button (the form has checked that it may be pressed).
    void OnConnectButton();
    void Connect();
    // The port of the host field ("HOST:PORT"), or the one the run began
    // with, becomes the run's; the field is left as typed. False (the road
    // ended with why) when the text cannot be used.
    bool TakePortFromHostField();
    void StartRemoteLogin(const std::string& newPassword);
    void StartClient();
    void BackToForm();

    // Worker results.
    void OnFetcherResponse(int code, const std::string& text);
    void OnUpdaterResponse(int code, const std::string& text);
    void OnRequirementsResponse(int code, const std::string& text);
    void OnBackgroundOperations(int code);
    void OnExecuterResponse(int code, const std::string& text);

    // The start-up mode's auto-connect countdown.
    void StartCountdown();
    void StopCountdown();
    void OnCountdownTick();
    int GetCountdownCounter() const { return countdown_; }

    // The popup closed: by its timer, or by a click (`cancel`).
    void OnPopupClosed(bool cancel);

    bool IsBlocked() const { return blocked_; }
    bool IsConfigurationApplied() const { return configurationApplied_; }
    bool IsUserSettingsReceived() const { return userSettingsReceived_; }
    // From Connect until the road ends with a message, the client starts or
    // the form comes back.
    bool IsInProgress() const { return inProgress_; }
    const std::string& GetManifestFolder() const { return manifestFolder_; }

private:
    void DisableChildren();
    void EnableChildren();
    // Ends the road with the form usable again: update Connect, controls back.
    void EndRoad();
    void EndRoadWithPopup(const std::string& text);
    void ShowPopup(const std::string& text, int lifetimeMs);
    void Log(const std::string& text);

    void OnManifestName(const std::string& name);
    void OnHostSettings(const std::string& text);
    void OnUserSettings(const std::string& text);
    void OnFetcherDone();
    void ParseAndUpdate(const std::string& text);
    void StartHeldUpdate();
    void OnSelfUpdate(const std::string& path);
    void OnRunnerConfiguration(const std::string& path);
    void ApplyServerSettingsText(const std::string& text);

    Connection BuildClientConnection() const;
    std::string SessionTitle() const;
    // The host field without its port.
    std::string HostName() const;

    LoginFormModel& model_;
    RunnerOptions& options_;
    LoginRoadView& view_;
    RoadWorkers& workers_;
    std::string launcherFolder_;
    // The port of the command line or launch token (0: the protocol's).
    int startPort_ = 0;

    std::unique_ptr<Manifest> manifest_;
    bool blocked_ = false;
    bool configurationApplied_ = false;
    bool userSettingsReceived_ = false;
    bool buttonPressed_ = false;
    bool inProgress_ = false;
    bool childrenDisabled_ = false;
    // What the current login attempt brought: a manifest or an error shown.
    bool attemptConcluded_ = false;
    // A host message is on screen; the update waits for it to close.
    bool hostMessageOpen_ = false;
    std::optional<Connection> heldUpdate_;
    std::string manifestFolder_;
    std::string hostSession_;
    // The login's user as sent, to find it again in the user-settings reply.
    std::string loginUser_;
    int countdown_ = 0;
};
