// Everything the login form decides, without a widget: which session is
// shown, what each field holds, which rows are shown and which controls are
// enabled, and how sessions are loaded, saved and deleted in the connection
// file. The panel is a thin view: it forwards each user edit to one handler
// here and then shows State().
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class Connection;
class RunnerOptions;
class SupportedApplications;

// What the model asks of its view besides showing State().
class LoginFormView {
public:
    enum class Field { Host, User, Password, NewPassword };

    virtual ~LoginFormView() = default;
    // Rows were shown or hidden: lay the form out and size the frame to it.
    virtual void FitFrame() {}
    // Give the focus to a field (selecting its text for User).
    virtual void Focus(Field) {}
    // A transient message over the form.
    virtual void ShowPopup(const std::string& /*text*/, int /*lifetimeMs*/) {}
    // A session in the legacy start-up mode was selected.
    virtual void StartCountdown() {}
};

struct TextField {
    std::string value;
    bool enabled = true;
};

struct LoginFormState {
    // Session row: an editable list of titles, beside it Default.
    bool sessionRowShown = true;
    std::vector<std::string> sessionTitles;  // sorted as the list shows them
    std::string session;
    bool defaultChecked = false;

    TextField host;
    TextField user;
    TextField password;
    TextField newPassword;
    TextField newPasswordAgain;
    TextField wr;
    TextField program;

    bool rememberShown = false;
    bool rememberChecked = false;
    bool rememberEnabled = true;

    bool remoteHostRowShown = false;
    std::vector<std::string> remoteHosts;
    std::string remoteHost;

    bool newPasswordRowsShown = false;
    bool wrRowShown = false;
    bool programRowShown = false;

    bool applicationRowShown = true;
    std::vector<std::string> applications;
    std::string application;

    bool connectEnabled = false;
    bool saveEnabled = false;
    bool deleteEnabled = false;
    std::string aboutTooltip;
};

class LoginFormModel {
public:
    // The application that is the legacy local client; local hosts use it.
    static const char kLegacyApplication[];
    // Selected when nothing else says which application.
    static const char kDefaultApplication[];

    LoginFormModel(RunnerOptions& options, LoginFormView* view);
    ~LoginFormModel();

    const LoginFormState& State() const { return state_; }

    // The folder whose subfolders are the remote hosts of the local mode;
    // "bin" beside the executable unless set.
    void SetBinFolder(const std::string& folder) { binFolder_ = folder; }

    // Operations of the form.
    void LoadSessions();
    void SelectSession(const std::string& title);
    void ApplyRunOptions();
    // Refills the Application list from the first source that has one; true
    // when the list changed. `connection` may be null.
    bool RefreshApplications(const Connection* connection, const std::string& preferred);
    // The Save button: writes the form's session under `title`.
    void SaveSession(const std::string& title);
    // After a login: records the session's remote host (and forgets an
    // unremembered password) without touching its other fields.
    void UpdateSessionAfterLogin();
    // The Delete button: asks, then deletes. False when the user said No.
    bool DeleteSession(const std::string& title);
    void UpdateConnectButton();
    void UpdateSaveButton();
    void UpdateDeleteButton();
    void ApplyAdvancedFlags();

    // Handlers of the form's controls.
    void OnSessionSelected(const std::string& title);
    void OnSessionTextChanged(const std::string& text);
    void OnDefaultClicked(bool checked);
    void OnRememberClicked(bool checked);
    void OnApplicationSelected(const std::string& title);
    void OnRemoteHostSelected(const std::string& name);
    void OnHostChanged(const std::string& text);
    void OnUserChanged(const std::string& text);
    void OnUserFocused();
    void OnPasswordChanged(const std::string& text);
    void OnNewPasswordChanged(const std::string& text);
    void OnNewPasswordAgainChanged(const std::string& text);
    void OnWorkRequestChanged(const std::string& text);
    void OnProgramChanged(const std::string& text);
    void OnChangePasswordClicked();

    // The login road's view of the form.
    bool IsLocalHost() const { return localhostMode_; }
    bool IsStartupMode() const { return startupMode_ == 2 || startupMode_ == 3; }
    int GetStartupMode() const { return startupMode_; }
    void SetBusy(bool busy);
    // Connect pressed or the countdown ran out: off until the next update.
    void DisableConnect() { state_.connectEnabled = false; }
    bool IsBusy() const { return busy_; }
    void SetManifestName(const std::string& name) { manifestName_ = name; }
    const std::string& GetManifestName() const { return manifestName_; }
    const std::string& GetRemoteHost() const { return rememberedRemoteHost_; }
    void SetRemoteHost(const std::string& name) { rememberedRemoteHost_ = name; }
    // Title -> client executable of the list shown.
    const std::map<std::string, std::string>& GetApplicationExecutables() const { return executables_; }
    // Whether Connect has what a login needs (the fields a road would send).
    bool HasLoginFields() const;

    // "Solvane\nVersion: ..." for the About box.
    static std::string AboutText();

private:
    void ClearFields();
    void EnterLocalMode();
    void LeaveLocalMode();
    void UpdateLocalMode();
    void FillRemoteHosts();
    void FillDefaultApplications();
    void ReadStartupMode();
    void SetApplicationList(const std::vector<std::string>& titles, const std::string& select);
    void SetApplicationRowShown(bool shown);
    void UpdateAboutTooltip();
    void CheckPasswordKeywords(const std::string& text);
    bool IsLocalHostText(const std::string& host) const;
    SupportedApplications& OwnApplications();
    void FitFrame();
    void Focus(LoginFormView::Field field);

    RunnerOptions& options_;
    LoginFormView* view_;
    LoginFormState state_;
    std::string binFolder_;

    std::unique_ptr<SupportedApplications> ownApplications_;
    std::map<std::string, std::string> executables_;
    std::string previousListText_;
    std::string rememberedApplication_;
    std::string rememberedRemoteHost_;
    std::string manifestName_;
    bool defaultState_ = false;
    bool localhostMode_ = false;
    int startupMode_ = 0;
    bool busy_ = false;

    // What local mode disabled, to give back when it ends.
    struct SavedEnablement {
        bool user = true;
        bool password = true;
        bool program = true;
        bool wr = true;
        bool remember = true;
        std::string application;
    } savedEnablement_;
};
