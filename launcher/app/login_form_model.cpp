/*
 * Holds the login form's state (field values, lists, enabled and shown flags) and turns the view's
 * events into changes to it, reloading the shared connection file through ConnectionFiles for each
 * session load, select, save and delete. Selecting a session clears the fields, fills them from
 * the stored connection, lets the run options override and lock fields, then decides the
 * local-host mode. The local mode saves field enablement and the application, forces the legacy
 * application and offers the folders under "bin" beside the executable as remote hosts; leaving it
 * restores what was saved. After each change the Update*Button methods recompute the button flags
 * from the state, and the view is only asked to refit, focus, pop up or count down, and only when
 * one was given.
 */
#include "launcher/app/login_form_model.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

#include "launcher/app/connection.h"
#include "launcher/app/connection_files.h"
#include "launcher/app/connection_store.h"
#include "launcher/app/legacy_ini_import.h"
#include "launcher/app/logger.h"
#include "launcher/app/runner_options.h"
#include "launcher/app/supported_applications.h"
#include "platform/winapi/debug_output.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"

// The application the local mode forces, the only one ReadStartupMode reads a start-up mode for,
// and the name AboutText shows.
const char LoginFormModel::kLegacyApplication[] = "Solvane";
const char LoginFormModel::kDefaultApplication[] = "Solvane UX";

namespace {

// Store parameter naming the session picked when the command line names none; SaveSession sets it
// and DeleteSession consults it.
const char kDefaultConnectionParameter[] = "default_connection";

// The lists sort as the old toolkit's sorted lists did: letter case ignored.
void SortTitles(std::vector<std::string>& titles) {
    // Ties between texts that differ only in case fall back to byte order, so the order is strict
    // and repeatable: "abc" sorts before "Abd", and "ABC" before "abc" since 'A' is below 'a'.
    std::sort(titles.begin(), titles.end(), [](const std::string& a, const std::string& b) {
        const int folded = strcasecmp(a.c_str(), b.c_str());
        return folded != 0 ? folded < 0 : a < b;
    });
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The comma-joined text is kept in previousListText_ as the fingerprint of the application list
// last shown.
std::string Join(const std::vector<std::string>& titles) {
    std::string joined;
    for (const std::string& title : titles) {
        if (!joined.empty()) joined += ',';
        joined += title;
    }
    return joined;
}

// Status field 0 and the log file; no login-form popup and no debugger output.
void LogStatus(const std::string& text) { Logger::Get().Log(text, 0, false, true, false); }

ConnectionFiles& Files() { return ConnectionFiles::Instance(); }

}  // namespace

LoginFormModel::LoginFormModel(RunnerOptions& options, LoginFormView* view) : options_(options), view_(view) {
    // FillRemoteHosts lists the subfolders of this folder as the local mode's remote hosts.
    binFolder_ = orvo::paths::Join(std::filesystem::path(orvo::paths::ExecutablePath()).parent_path().string(), "bin");
    Files().SetRunnerOptions(&options_);
}

LoginFormModel::~LoginFormModel() = default;

// Built lazily once and reused by ApplyRunOptions, FillDefaultApplications and as
// RefreshApplications' last source.
SupportedApplications& LoginFormModel::OwnApplications() {
    if (!ownApplications_) ownApplications_ = std::make_unique<SupportedApplications>();
    return *ownApplications_;
}

void LoginFormModel::FitFrame() {
    if (view_) view_->FitFrame();
}

void LoginFormModel::Focus(LoginFormView::Field field) {
    if (view_) view_->Focus(field);
}

// Only these two exact texts count; any other spelling or address leaves the local mode off.
bool LoginFormModel::IsLocalHostText(const std::string& host) const {
    return host == "127.0.0.1" || host == "localhost";
}

// The session picked is the command line's, else the stored default, else the first sorted title;
// a command-line name with no stored connection is still put in the Session text by SelectSession
// before the defaults below fill the form.
void LoginFormModel::LoadSessions() {
    ConnectionStore store;
    Files().Load(&store);
    std::vector<std::string> titles = store.GetTitles();
    SortTitles(titles);
    state_.sessionTitles = titles;

    if (!titles.empty()) {
        std::string title = options_.GetSession();
        if (title.empty()) {
            title = store.GetParameter(kDefaultConnectionParameter);
            // A default that names no session (deleted since) falls back too.
            if (!store.HasConnection(title)) title = titles.front();
        }
        SelectSession(title);
        // Returns only when a stored connection was really loaded; otherwise the built-in
        // applications and the run options fill the form.
        if (store.HasConnection(title)) return;
    }
    // Nothing selected: the run options still fill the form.
    FillDefaultApplications();
    ApplyRunOptions();
    UpdateConnectButton();
    UpdateSaveButton();
    UpdateDeleteButton();
}

// Leaves the local mode first so the saved enablement is restored before the values go; callers
// reset localhostMode_ themselves, and enabled flags are otherwise kept.
void LoginFormModel::ClearFields() {
    if (localhostMode_) LeaveLocalMode();
    for (TextField* field : {&state_.host, &state_.user, &state_.password, &state_.newPassword,
                             &state_.newPasswordAgain, &state_.program, &state_.wr}) {
        field->value.clear();
    }
    state_.rememberChecked = false;
    state_.applications.clear();
    state_.application.clear();
    state_.remoteHosts.clear();
    state_.remoteHost.clear();
    previousListText_.clear();
    executables_.clear();
}

// The title is stored even when no connection has it, so a typed or command-line name stays in the
// Session text.
void LoginFormModel::SelectSession(const std::string& title) {
    if (title.empty()) return;
    state_.session = title;
    ConnectionStore store;
    Files().Load(&store);
    const Connection* connection = store.FindConnection(title);
    if (!connection) {
        UpdateConnectButton();
        UpdateSaveButton();
        UpdateDeleteButton();
        return;
    }

    // The connection's own flags overwrite the run options before the rows are shown and the
    // password, wr and program are read below.
    options_.SetSavePassword(connection->GetValue("savePassword") == "true");
    options_.SetSetProgram(connection->GetValue("setProgram") == "true");

    ClearFields();
    ApplyAdvancedFlags();
    localhostMode_ = false;
    // Kept for FillRemoteHosts and as the uname saved when no newer remote host or manifest name
    // exists.
    rememberedRemoteHost_ = connection->GetValue("uname");

    // defaultState_ is the stored default state UpdateSaveButton compares the checkbox against.
    state_.defaultChecked = title == store.GetParameter(kDefaultConnectionParameter);
    defaultState_ = state_.defaultChecked;

    state_.host.enabled = true;
    // With the prompt option the user and password are left empty to be typed.
    if (options_.IsPrompt()) {
        state_.user.value.clear();
        state_.password.value.clear();
    } else {
        state_.user.value = connection->GetValue("user");
        // Remember starts checked exactly when a stored password was filled in here.
        state_.password.value = options_.IsSavePassword() ? connection->GetValue("password") : std::string();
    }
    state_.user.enabled = true;
    state_.password.enabled = true;
    state_.rememberEnabled = true;
    state_.rememberChecked = !state_.password.value.empty();

    // Outside the set-program mode wr and program stay empty, as ClearFields left them.
    if (options_.IsSetProgram()) {
        state_.wr.value = connection->GetValue("wr");
        state_.program.value = connection->GetValue("program");
    }
    state_.remoteHost = connection->GetValue("uname");

    // state_.application was cleared above, so the pick is the connection's own application or
    // kDefaultApplication.
    RefreshApplications(connection, state_.application);
    // Set without the host-change handler: the local mode is decided below.
    state_.host.value = connection->GetValue("host");

    // Run after the connection's values so the command line overrides and locks them.
    ApplyRunOptions();
    // Needs the application chosen just above; any other than the legacy one ends the start-up
    // mode.
    ReadStartupMode();
    UpdateConnectButton();
    // Set directly without a refit; FitFrame below does it once.
    if (state_.applications.size() > 1 && !localhostMode_) state_.applicationRowShown = true;
    UpdateDeleteButton();

    // localhostMode_ was reset to false above, so a local host text enters the local mode here and
    // saves the enablement just set.
    UpdateLocalMode();
    state_.remoteHostRowShown = localhostMode_;
    FitFrame();
    UpdateConnectButton();
    UpdateSaveButton();

    if (state_.user.enabled) {
        Focus(LoginFormView::Field::User);
    } else if (state_.password.enabled) {
        Focus(LoginFormView::Field::Password);
    }
    // The countdown starts only when IsStartupMode reports a mode, which ReadStartupMode reads
    // only for the legacy application.
    if (IsStartupMode() && view_) view_->StartCountdown();
}

// Any of host, user, password or program given makes this a command-line login: the Session row
// hides, those fields clear and Remember is disabled; a wr alone does not. Each non-empty option
// then fills its field and locks it, so with only a host given the host is set and disabled while
// user and password stay empty and editable.
void LoginFormModel::ApplyRunOptions() {
    const std::string host = options_.GetHost();
    const std::string user = options_.GetUser();
    const std::string password = options_.GetPassword();
    const std::string program = options_.GetProgram();
    const std::string wr = options_.GetWR();
    const std::string hostTextBefore = state_.host.value;

    if (!host.empty() || !user.empty() || !program.empty() || !password.empty()) {
        state_.sessionRowShown = false;
        FitFrame();
        for (TextField* field : {&state_.host, &state_.user, &state_.password, &state_.wr, &state_.program}) {
            field->value.clear();
        }
        state_.rememberChecked = false;
        state_.rememberEnabled = false;
    }
    auto put = [](TextField& field, const std::string& value) {
        if (value.empty()) return;
        field.value = value;
        field.enabled = false;
    };
    put(state_.host, host);
    put(state_.user, user);
    put(state_.password, password);
    put(state_.wr, wr);
    put(state_.program, program);

    // A supported application narrows the list to that one title, and its executable is added to
    // the map without clearing it.
    const std::string application = options_.GetApplication();
    if (!application.empty()) {
        if (OwnApplications().Contains(application)) {
            SetApplicationList({application}, application);
            if (const SupportedApplication* row = OwnApplications().Find(application)) {
                executables_[application] = row->GetExecutable();
            }
        } else {
            LogStatus("unsupported application: " + application);
        }
    }
    // The local mode is rechecked only when the host text really changed.
    if (state_.host.value != hostTextBefore) UpdateLocalMode();
}

// A selection not in the list falls back to the first title, and an empty list empties the
// selection.
void LoginFormModel::SetApplicationList(const std::vector<std::string>& titles, const std::string& select) {
    state_.applications = titles;
    previousListText_ = Join(titles);
    if (Contains(titles, select)) {
        state_.application = select;
    } else {
        state_.application = titles.empty() ? std::string() : titles.front();
    }
}

// Refits only on a real change.
void LoginFormModel::SetApplicationRowShown(bool shown) {
    if (state_.applicationRowShown == shown) return;
    state_.applicationRowShown = shown;
    FitFrame();
}

// Sources in order: the connection's "supported_applications" text, the settings stored for this
// session and user, the run options' server settings, then the built-in table. ownTable keeps a
// parsed table alive only until return, so the executables are copied out before. Returns true
// only when the shown list was replaced.
bool LoginFormModel::RefreshApplications(const Connection* connection, const std::string& preferred) {
    std::string preferredDefault = kDefaultApplication;
    if (connection && !connection->GetValue("application").empty()) {
        preferredDefault = connection->GetValue("application");
    }

    std::unique_ptr<SupportedApplications> ownTable;
    const SupportedApplications* table = nullptr;
    if (connection && !connection->GetValue("supported_applications").empty()) {
        ownTable = std::make_unique<SupportedApplications>();
        ownTable->SetFromText(connection->GetValue("supported_applications"), false);
        table = ownTable.get();
        orvo::debug::Output("Supported app list from connection");
    }
    if (!table && !state_.session.empty() && !state_.user.value.empty()) {
        ConnectionStore settings;
        if (Files().LoadSettings(state_.session, state_.user.value, &settings)) {
            const std::string text = settings.GetParameter("supported_applications");
            if (!text.empty()) {
                ownTable = std::make_unique<SupportedApplications>();
                ownTable->SetFromText(text, false);
                table = ownTable.get();
            }
        }
    }
    if (!table && options_.GetServerSettings() && options_.GetServerSettings()->GetSupportedApplications()) {
        table = options_.GetServerSettings()->GetSupportedApplications();
        orvo::debug::Output("Supported app list runner options");
    }
    if (!table) {
        table = &OwnApplications();
        orvo::debug::Output("Supported app list from default");
    }

    // The shown titles depend on the set-program mode, while the executable map always takes the
    // titles GetTitles gives for true.
    const std::vector<std::string> titles = table->GetTitles(options_.IsSetProgram());
    executables_.clear();
    for (const std::string& title : table->GetTitles(true)) {
        if (const SupportedApplication* row = table->Find(title)) executables_[title] = row->GetExecutable();
    }

    // An empty source is reported even when the list was already empty.
    if (titles.empty()) {
        orvo::msgbox::Message("Error: No apps defined");
        // The list and the selection already shown stay as they were.
        return false;
    }
    // The fallback may itself be missing from the list; SetApplicationList then selects the first
    // title.
    const std::string select = !preferred.empty() && Contains(titles, preferred) ? preferred : preferredDefault;
    const std::string joined = Join(titles);
    // An unchanged list, such as "A,B" shown before and {"A","B"} now, only moves the selection if
    // it is listed and leaves the rows alone.
    if (joined == previousListText_ && state_.applications.size() == titles.size()) {
        if (Contains(titles, select)) state_.application = select;
        UpdateAboutTooltip();
        return false;
    }
    SetApplicationList(titles, select);
    // In the local mode the application is fixed and its row stays hidden.
    if (titles.size() > 1 && !state_.applicationRowShown && !localhostMode_) {
        SetApplicationRowShown(true);
    } else if (titles.size() < 2 && state_.applicationRowShown) {
        SetApplicationRowShown(false);
    }
    UpdateAboutTooltip();
    return true;
}

// Same list building as RefreshApplications but from the built-in table alone; the row is only
// ever shown here, never hidden.
void LoginFormModel::FillDefaultApplications() {
    const SupportedApplications& table = OwnApplications();
    SetApplicationList(table.GetTitles(options_.IsSetProgram()), kDefaultApplication);
    executables_.clear();
    for (const std::string& title : table.GetTitles(true)) {
        if (const SupportedApplication* row = table.Find(title)) executables_[title] = row->GetExecutable();
    }
    if (state_.applications.size() > 1 && !localhostMode_) SetApplicationRowShown(true);
    UpdateAboutTooltip();
}

void LoginFormModel::UpdateAboutTooltip() { state_.aboutTooltip = "Application: " + state_.application; }

void LoginFormModel::ReadStartupMode() {
    // Only the legacy application has a start-up mode; any other selection
    // ends it, so a countdown never starts for an application it was not set for.
    if (state_.application != kLegacyApplication) {
        startupMode_ = 0;
        return;
    }
    IniSettings ini(3);
    // When the settings do not load, the start-up mode keeps its previous value.
    if (ini.IsLoaded()) startupMode_ = ini.GetStartupMode();
}

// The wr and program rows follow the set-program mode and the Remember row the save-password mode.
void LoginFormModel::ApplyAdvancedFlags() {
    state_.wrRowShown = options_.IsSetProgram();
    state_.programRowShown = options_.IsSetProgram();
    state_.rememberShown = options_.IsSavePassword();
    FitFrame();
}

// The user field stays enabled; its state is saved only so LeaveLocalMode can restore the whole
// set.
void LoginFormModel::EnterLocalMode() {
    savedEnablement_.user = state_.user.enabled;
    savedEnablement_.password = state_.password.enabled;
    savedEnablement_.program = state_.program.enabled;
    savedEnablement_.wr = state_.wr.enabled;
    savedEnablement_.remember = state_.rememberEnabled;
    savedEnablement_.application = state_.application;
    state_.password.enabled = false;
    state_.program.enabled = false;
    state_.wr.enabled = false;
    state_.rememberEnabled = false;
    state_.application = kLegacyApplication;
    SetApplicationRowShown(false);
}

// Does not check localhostMode_, so it is meaningful only after EnterLocalMode; the application
// row returns only for more than one application.
void LoginFormModel::LeaveLocalMode() {
    state_.user.enabled = savedEnablement_.user;
    state_.password.enabled = savedEnablement_.password;
    state_.program.enabled = savedEnablement_.program;
    state_.wr.enabled = savedEnablement_.wr;
    state_.rememberEnabled = savedEnablement_.remember;
    state_.application = savedEnablement_.application;
    if (state_.applications.size() > 1) SetApplicationRowShown(true);
}

// The error_code overloads make an unreadable folder give an empty list instead of throwing, and
// entries whose type cannot be read are skipped.
void LoginFormModel::FillRemoteHosts() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(binFolder_, error)) {
        std::error_code typeError;
        if (entry.is_directory(typeError)) names.push_back(entry.path().filename().string());
    }
    SortTitles(names);
    state_.remoteHosts = names;
    // A remembered host with no folder leaves the choice empty, which keeps Connect disabled in
    // the local mode.
    state_.remoteHost = Contains(names, rememberedRemoteHost_) ? rememberedRemoteHost_ : std::string();
}

// Enters or leaves only on a change, so repeated calls never overwrite the saved enablement; the
// buttons are recomputed on every call.
void LoginFormModel::UpdateLocalMode() {
    const bool local = IsLocalHostText(state_.host.value);
    const bool changed = local != localhostMode_;
    if (changed) {
        if (local) {
            EnterLocalMode();
        } else {
            LeaveLocalMode();
        }
        state_.remoteHostRowShown = local;
        if (local) FillRemoteHosts();
        localhostMode_ = local;
    }
    UpdateConnectButton();
    UpdateSaveButton();
    if (changed) FitFrame();
}

// While busy UpdateConnectButton keeps the flag as it was; clearing busy recomputes it.
void LoginFormModel::SetBusy(bool busy) {
    busy_ = busy;
    if (!busy_) UpdateConnectButton();
}

// Host, application and user are always required; the local mode then needs a remote host and no
// password, otherwise a password is needed and, with the new-password rows shown, two equal
// non-empty new passwords ("a" and "a" enable, "a" and "" do not).
void LoginFormModel::UpdateConnectButton() {
    if (busy_) return;
    const LoginFormState& s = state_;
    bool enable = !s.host.value.empty() && !s.application.empty() && !s.user.value.empty();
    if (enable) {
        if (localhostMode_) {
            enable = !s.remoteHost.empty();
        } else {
            enable = !s.password.value.empty() &&
                     (!s.newPasswordRowsShown ||
                      (!s.newPassword.value.empty() && s.newPassword.value == s.newPasswordAgain.value));
        }
    }
    state_.connectEnabled = enable;
}

// Needs the Session row shown, a session name and a host; an unknown title enables Save, a stored
// one only when a compared value differs. The password counts only when Remember is shown and
// checked, the application only when its row is shown.
void LoginFormModel::UpdateSaveButton() {
    state_.saveEnabled = false;
    const LoginFormState& s = state_;
    if (!s.sessionRowShown || s.session.empty() || s.host.value.empty()) return;
    if (s.applicationRowShown && s.application.empty()) return;
    ConnectionStore store;
    Files().Load(&store);
    const Connection* c = store.FindConnection(s.session);
    if (!c) {
        state_.saveEnabled = true;
        return;
    }
    state_.saveEnabled = c->GetValue("title") != s.session || c->GetValue("host") != s.host.value ||
                         (s.applicationRowShown && c->GetValue("application") != s.application) ||
                         c->GetValue("user") != s.user.value ||
                         (s.rememberShown && s.rememberChecked && c->GetValue("password") != s.password.value) ||
                         c->GetValue("uname") != s.remoteHost || s.defaultChecked != defaultState_ ||
                         c->GetValue("wr") != s.wr.value || c->GetValue("program") != s.program.value;
}

// Reads the file, so a session is deletable only once it has been saved.
void LoginFormModel::UpdateDeleteButton() {
    state_.deleteEnabled =
        state_.sessionRowShown && !state_.session.empty() && Files().HasConnection(state_.session);
}

// The file is reloaded first so other sessions and parameters are kept; the password is stored
// only when Remember is checked, and unchecking Default leaves the parameter as it is.
void LoginFormModel::SaveSession(const std::string& title) {
    if (title.empty()) return;
    ConnectionStore store;
    Files().Load(&store);
    store.SetConnectionValue(title, "title", title);
    store.SetConnectionValue(title, "host", state_.host.value);
    store.SetConnectionValue(title, "user", state_.user.value);
    store.SetConnectionValue(title, "application", state_.application);
    store.SetConnectionValue(title, "program", state_.program.value);
    store.SetConnectionValue(title, "wr", state_.wr.value);
    store.SetConnectionValue(title, "password", state_.rememberChecked ? state_.password.value : std::string());
    if (state_.defaultChecked) store.SetParameter(kDefaultConnectionParameter, title);
    // Before any login there is no manifest name: the remote host the
    // session already remembers stays.
    std::string uname = state_.remoteHostRowShown ? state_.remoteHost : manifestName_;
    if (!state_.remoteHostRowShown && uname.empty()) uname = rememberedRemoteHost_;
    store.SetConnectionValue(title, "uname", uname);
    // On a failed save nothing in the state changes, so Save stays enabled.
    if (!Files().Save(&store)) return;

    defaultState_ = state_.defaultChecked;
    // A new title joins the list, which is re-sorted to keep the case-folded order.
    if (!Contains(state_.sessionTitles, title)) {
        state_.sessionTitles.push_back(title);
        SortTitles(state_.sessionTitles);
    }
    state_.session = title;
    UpdateSaveButton();
    UpdateDeleteButton();
}

// Writes only the title, uname and possibly a cleared password; the other stored values stay.
void LoginFormModel::UpdateSessionAfterLogin() {
    // A login given by the command line or a token hides the Session row;
    // the session still named there is not the one that logged in, unless
    // the command line named it too.
    if (state_.session.empty()) return;
    if (!state_.sessionRowShown && options_.GetSession() != state_.session) return;
    const std::string& title = state_.session;
    ConnectionStore store;
    Files().Load(&store);
    store.SetConnectionValue(title, "title", title);
    // A password the user chose not to remember goes; one the user had no
    // say over (Remember disabled for a command-line login) stays.
    if (state_.rememberEnabled && !state_.rememberChecked) {
        store.SetConnectionValue(title, "password", std::string());
    }
    std::string uname = state_.remoteHostRowShown ? state_.remoteHost : manifestName_;
    if (!state_.remoteHostRowShown && uname.empty()) uname = rememberedRemoteHost_;
    store.SetConnectionValue(title, "uname", uname);
    if (!Files().Save(&store)) return;
    defaultState_ = state_.defaultChecked;
    UpdateDeleteButton();
}

// Returns false when the user declines or the save fails, and the list then keeps the title.
bool LoginFormModel::DeleteSession(const std::string& title) {
    if (title.empty()) return false;
    if (!orvo::msgbox::AskYesNo("Delete Session", "Are you sure you want to permanently delete " + title + "?")) {
        return false;
    }
    ConnectionStore store;
    Files().Load(&store);
    store.RemoveConnection(title);
    if (!Files().Save(&store)) return false;
    state_.sessionTitles.erase(std::remove(state_.sessionTitles.begin(), state_.sessionTitles.end(), title),
                               state_.sessionTitles.end());

    if (!state_.sessionTitles.empty()) {
        std::string next = store.GetParameter(kDefaultConnectionParameter);
        // The stored default is selected next unless it is the deleted title or no longer listed;
        // then the first title is.
        if (next == title || !Contains(state_.sessionTitles, next)) next = state_.sessionTitles.front();
        SelectSession(next);
        return true;
    }
    // With no session left the form resets to an empty one with the built-in applications and the
    // focus on Host.
    ClearFields();
    localhostMode_ = false;
    state_.remoteHostRowShown = false;
    state_.session.clear();
    state_.defaultChecked = false;
    defaultState_ = false;
    rememberedRemoteHost_.clear();
    FillDefaultApplications();
    FitFrame();
    UpdateConnectButton();
    UpdateSaveButton();
    UpdateDeleteButton();
    Focus(LoginFormView::Field::Host);
    return true;
}

void LoginFormModel::OnSessionSelected(const std::string& title) {
    SelectSession(title);
    FitFrame();
}

// A typed new name drops the remembered remote host so another session's host is not saved under
// it.
void LoginFormModel::OnSessionTextChanged(const std::string& text) {
    if (text == state_.session) return;  // the echo of a selection
    state_.session = text;
    rememberedRemoteHost_.clear();
    UpdateConnectButton();
    UpdateSaveButton();
    UpdateDeleteButton();
}

void LoginFormModel::OnDefaultClicked(bool checked) {
    state_.defaultChecked = checked;
    UpdateSaveButton();
}

void LoginFormModel::OnRememberClicked(bool checked) {
    state_.rememberChecked = checked;
    UpdateSaveButton();
}

// The start-up mode is reread since only the legacy application has one.
void LoginFormModel::OnApplicationSelected(const std::string& title) {
    state_.application = title;
    ReadStartupMode();
    UpdateConnectButton();
    UpdateSaveButton();
    UpdateAboutTooltip();
}

void LoginFormModel::OnRemoteHostSelected(const std::string& name) {
    state_.remoteHost = name;
    // Remembered so a later refill of the remote hosts or a save keeps this choice.
    rememberedRemoteHost_ = name;
    UpdateConnectButton();
    UpdateSaveButton();
}

// Host edits always pass through UpdateLocalMode, unlike SelectSession's direct set.
void LoginFormModel::OnHostChanged(const std::string& text) {
    state_.host.value = text;
    UpdateLocalMode();
}

void LoginFormModel::OnUserChanged(const std::string& text) {
    state_.user.value = text;
    if (!state_.user.value.empty() && !state_.session.empty()) {
        // Per-user settings can supply another list, so it is rebuilt, keeping the application
        // held when the field got the focus.
        RefreshApplications(nullptr, rememberedApplication_);
    }
    UpdateSaveButton();
    // Connect needs a user for every host, not only a local one.
    UpdateConnectButton();
}

void LoginFormModel::OnUserFocused() {
    // The selection from before typing, which OnUserChanged passes as preferred so a rebuilt list
    // keeps it.
    if (!state_.application.empty()) rememberedApplication_ = state_.application;
}

// Compares the text case-insensitively with two fixed words: the first only logs, the second turns
// the set-program mode off and hides the wr and program rows, keeping their values.
void LoginFormModel::CheckPasswordKeywords(const std::string& text) {
    if (strcasecmp(text.c_str(), "PLUMBERFOXTIDE") == 0) {
        LogStatus("No longer valid");
    } else if (strcasecmp(text.c_str(), "GLACIERWOLFPINE") == 0) {
        options_.SetSetProgram(false);
        ApplyAdvancedFlags();
        LogStatus("Advanced mode disabled...");
    }
}

void LoginFormModel::OnPasswordChanged(const std::string& text) {
    state_.password.value = text;
    CheckPasswordKeywords(text);
    UpdateConnectButton();
    UpdateSaveButton();
}

void LoginFormModel::OnNewPasswordChanged(const std::string& text) {
    state_.newPassword.value = text;
    UpdateConnectButton();
    UpdateSaveButton();
}

void LoginFormModel::OnNewPasswordAgainChanged(const std::string& text) {
    state_.newPasswordAgain.value = text;
    UpdateConnectButton();
    UpdateSaveButton();
}

void LoginFormModel::OnWorkRequestChanged(const std::string& text) {
    state_.wr.value = text;
    UpdateConnectButton();
    UpdateSaveButton();
}

void LoginFormModel::OnProgramChanged(const std::string& text) {
    static const std::string kSandboxPrefix = "zi5sandbox ";
    state_.program.value = text;
    if (text.find(kSandboxPrefix) != std::string::npos) {
        if (view_) {
            view_->ShowPopup(
                "Do not include zi5sandbox in the Program field. Please use the WR field instead, and this "
                "application will ensure that zi5sandbox is used as needed.",
                3000);
        }
        // Every occurrence in one pass: joined remains are not searched again.
        std::string program;
        // Copies each stretch between matches; "a zi5sandbox b zi5sandbox c" appends "a " and "b
        // ", then adds "c", giving "a b c".
        size_t from = 0;
        for (size_t at; (at = text.find(kSandboxPrefix, from)) != std::string::npos; from = at + kSandboxPrefix.size()) {
            program.append(text, from, at - from);
        }
        state_.program.value = program + text.substr(from);
    }
    // Save compares the program too.
    UpdateSaveButton();
}

// Toggles the rows; Connect is recomputed because shown rows add the new-password requirement.
void LoginFormModel::OnChangePasswordClicked() {
    state_.newPasswordRowsShown = !state_.newPasswordRowsShown;
    if (state_.newPasswordRowsShown) Focus(LoginFormView::Field::NewPassword);
    FitFrame();
    UpdateConnectButton();
}

// Ignores the application and the local mode, unlike UpdateConnectButton.
bool LoginFormModel::HasLoginFields() const {
    return !state_.host.value.empty() && !state_.user.value.empty() && !state_.password.value.empty();
}

// Names the legacy application whatever is selected.
std::string LoginFormModel::AboutText() { return std::string(kLegacyApplication) + "\nVersion: " + GetVersionString(); }
