/*
 * Drives one connect attempt from the login form to a running client. The attempt takes the port,
 * sends the remote login through RoadWorkers and handles the fetcher's replies: the manifest name,
 * host and user settings, host messages and the manifest itself. It then starts an update, holding
 * it back while a host message is open, and handles the updater, requirements and executer events
 * until the client starts. The flags inProgress_, blocked_, configurationApplied_,
 * attemptConcluded_ and heldUpdate_ carry the attempt's state between these handlers, and Connect
 * resets them. Each failure path ends in EndRoad, which re-enables the form. In startup mode a
 * countdown reconnects on its own.
 */
#include "launcher/road/login_road.h"

#include <sys/stat.h>

#include <cstdio>

#include "launcher/app/connection.h"
#include "launcher/app/connection_files.h"
#include "launcher/app/host_port.h"
#include "launcher/app/connection_store.h"
#include "launcher/app/logger.h"
#include "launcher/app/login_form_model.h"
#include "launcher/app/remote_config.h"
#include "launcher/app/runner_options.h"
#include "launcher/app/supported_applications.h"
#include "launcher/connection/client_executer.h"
#include "launcher/connection/data_directory_manager.h"
#include "launcher/connection/manifest.h"
#include "launcher/connection/manifest_fetcher.h"
#include "launcher/connection/pc_requirements_check.h"
#include "launcher/connection/resource_updater.h"
#include "launcher/road/road_workers.h"
#include "platform/winapi/debug_output.h"
#include "platform/helpers/files.h"
#include "platform/winapi/msgbox.h"
#include "platform/winapi/net.h"
#include "platform/helpers/paths.h"

const char LoginRoad::kFailedToConnect[] = "Failed to connect.";

namespace {

constexpr char kManifestMissingText[] = "Failed to locate manifest on server.";
constexpr char kUpdateFailedText[] = "The client software could not be updated.";
constexpr char kSelfUpdateNotStartedText[] = "The software update could not be started.";
constexpr char kSelfUpdateQuestion[] =
    "There is a software update available. It is highly recommended that you update at this time. Would you "
    "like to update now?";
constexpr char kSetupNotice[] = "You must login once with username/password to complete session setup";
constexpr char kRemoteConfigUnreadable[] = "ERROR: could not read remote config";

// The format must take exactly one int. Output beyond 255 characters is cut off.
std::string Printf(const char* format, int value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string CountdownText(int seconds) {
    return Printf("Client will connect in %d seconds. Click to cancel.", seconds);
}


// "<profile>~<user>@<xml>". Profile and user are free texts that may hold
// "~" or "@" themselves, so the ones this login sent are recognised first.
void SplitUserSettings(const std::string& text, const std::string& label, const std::string& user,
                       std::string* profile, std::string* hostUser, std::string* xml) {
    // Example: with label "Work", user "a@b" and text "Work~a@b@<x/>", profile is "Work",
    // userStart is 5, at is 8, hostUser is "a@b" and xml is "<x/>". With no "~" at all, profile
    // takes the whole text and hostUser and xml are empty.
    size_t userStart;
    if (text.compare(0, label.size() + 1, label + "~") == 0) {
        *profile = label;
        userStart = label.size() + 1;
    } else {
        const size_t tilde = text.find('~');
        *profile = text.substr(0, tilde);
        userStart = tilde == std::string::npos ? text.size() : tilde + 1;
    }
    size_t at;
    if (!user.empty() && text.compare(userStart, user.size() + 1, user + "@") == 0) {
        at = userStart + user.size();
    } else {
        at = text.find('@', userStart);
    }
    *hostUser = text.substr(userStart, at == std::string::npos ? std::string::npos : at - userStart);
    *xml = at == std::string::npos ? std::string() : text.substr(at + 1);
}

}  // namespace

// startPort_ is the port the options held when the road was made. It is used whenever the host
// field gives none.
LoginRoad::LoginRoad(LoginFormModel& model, RunnerOptions& options, LoginRoadView& view, RoadWorkers& workers)
    : model_(model),
      options_(options),
      view_(view),
      workers_(workers),
      launcherFolder_(orvo::files::FolderOf(orvo::paths::ExecutablePath())),
      startPort_(options.GetPort()) {}

LoginRoad::~LoginRoad() = default;

std::string LoginRoad::SessionTitle() const { return model_.State().session; }

std::string LoginRoad::HostName() const { return SplitHostPort(model_.State().host.value).host; }

void LoginRoad::Log(const std::string& text) { Logger::Get().Log(text, 0, false, true, false); }

void LoginRoad::ShowPopup(const std::string& text, int lifetimeMs) {
    orvo::debug::Output("popup: " + text + "\n");
    // Any popup covers a host message, so that message no longer counts as open.
    hostMessageOpen_ = false;
    view_.ShowPopup(text, lifetimeMs);
}

// ------------------------------------------------------------------ controls

void LoginRoad::DisableChildren() {
    // Disable and enable must alternate: a second disable is logged and ignored, while
    // EnableChildren always clears the flag.
    if (childrenDisabled_) {
        orvo::debug::Output("ERROR: must restore children enablement before disabling them again.\n");
        return;
    }
    view_.DisableChildren();
    childrenDisabled_ = true;
}

void LoginRoad::EnableChildren() {
    view_.EnableChildren();
    childrenDisabled_ = false;
    view_.ShowState();
}

void LoginRoad::EndRoad() {
    inProgress_ = false;
    // Dropping the held update keeps an ended road from starting it later from OnPopupClosed.
    heldUpdate_.reset();
    model_.UpdateConnectButton();
    EnableChildren();
}

void LoginRoad::EndRoadWithPopup(const std::string& text) {
    ShowPopup(text, kPopupMs);
    EndRoad();
}

// ------------------------------------------------------------------ connect

void LoginRoad::OnConnectButton() {
    model_.DisableConnect();
    // buttonPressed_ is true only during Connect. This lets a click in startup mode take the
    // remote login instead of starting the client directly.
    buttonPressed_ = true;
    DisableChildren();
    Connect();
    StopCountdown();
    buttonPressed_ = false;
    view_.ShowState();
}

void LoginRoad::Connect() {
    // Flags from an earlier attempt are cleared first, so none of its outcome leaks into this one.
    blocked_ = false;
    configurationApplied_ = false;
    userSettingsReceived_ = false;
    heldUpdate_.reset();
    inProgress_ = true;
    if (!TakePortFromHostField()) return;
    // A local host, or an automatic connect in startup mode, skips the login and manifest and
    // starts the client at once.
    if (model_.IsLocalHost() || (model_.IsStartupMode() && !buttonPressed_)) {
        StartClient();
        return;
    }
    const LoginFormState& state = model_.State();
    StartRemoteLogin(state.newPasswordRowsShown ? state.newPassword.value : std::string());
}

bool LoginRoad::TakePortFromHostField() {
    const HostPort typed = SplitHostPort(model_.State().host.value);
    if (!typed.problem.empty()) {
        Log(typed.problem);
        EndRoadWithPopup(typed.problem);
        return false;
    }
    // The field keeps what was typed (Save compares it with the session);
    // each Connect takes the port typed now, else the one the run began with.
    options_.SetPort(typed.port > 0 ? typed.port : startPort_);
    return true;
}

void LoginRoad::StartRemoteLogin(const std::string& newPassword) {
    const LoginFormState& state = model_.State();
    Connection login;
    login.SetValue("host", HostName());
    login.SetValue("user", state.user.value);
    // With a new password, both are sent in one value joined by the '\x1c' character. The flag
    // passed to Fetch below marks this case.
    login.SetValue("password", newPassword.empty() ? state.password.value
                                                   : state.password.value + '\x1c' + newPassword);
    if (!state.wr.value.empty()) login.SetValue("wr", state.wr.value);

    // A missing host, user or password ends the road quietly, with no popup.
    if (state.host.value.empty() || state.user.value.empty() || state.password.value.empty()) {
        EndRoad();
        return;
    }
    Log("Connecting to remote host...");
    loginUser_ = state.user.value;
    // This stays false until a reply says how the attempt ended. OnFetcherDone relies on it to
    // report a silent failure.
    attemptConcluded_ = false;
    workers_.Fetch(login, !newPassword.empty(), SessionTitle());
    model_.SetBusy(true);
    view_.ShowState();
}

// ------------------------------------------------------------------ login replies

void LoginRoad::OnFetcherResponse(int code, const std::string& text) {
    switch (code) {
        case ManifestFetcher::kManifest:
            Log("Received manifest...");
            attemptConcluded_ = true;
            ParseAndUpdate(text);
            break;
        case ManifestFetcher::kManifestName:
            OnManifestName(text);
            break;
        case ManifestFetcher::kSession:
            hostSession_ = text;
            break;
        case ManifestFetcher::kHostMessage:
            ShowPopup(text, kPopupMs);
            // This is set after ShowPopup, which clears it. OnPopupClosed and ParseAndUpdate read
            // it to hold the update back.
            hostMessageOpen_ = true;
            break;
        case ManifestFetcher::kHostSettings:
            OnHostSettings(text);
            break;
        case ManifestFetcher::kUserSettings:
            OnUserSettings(text);
            break;
        case ManifestFetcher::kDone:
            OnFetcherDone();
            break;
        case ManifestFetcher::kRefused:
        case ManifestFetcher::kConnectFailed: {
            const std::string shown = text.empty() ? std::string(kFailedToConnect) : text;
            attemptConcluded_ = true;
            Log(shown);
            EndRoadWithPopup(shown);
            break;
        }
        case ManifestFetcher::kPasswordExpired:
            attemptConcluded_ = true;
            Log("Password expired.");
            ShowPopup(text, kPopupMs);
            // The new-password rows are shown so that the next attempt can send a new password.
            if (!model_.State().newPasswordRowsShown) model_.OnChangePasswordClicked();
            EndRoad();
            break;
        case ManifestFetcher::kManifestMissing:
            attemptConcluded_ = true;
            Log("Manifest not found.");
            EndRoadWithPopup(text);
            break;
        default:
            orvo::debug::Output(Printf("WARNING: unhandled manifest fetcher response %d\n", code));
            break;
    }
}

void LoginRoad::OnManifestName(const std::string& name) {
    // The name becomes a folder below bin: one plain name, nothing else.
    if (!name.empty() && !orvo::paths::IsPlainFileName(name)) {
        orvo::debug::Output("ERROR: refused manifest name from host: " + name + "\n");
        // With no folder, ParseAndUpdate builds no manifest.
        manifestFolder_.clear();
        attemptConcluded_ = true;
        Log("Manifest not found.");
        EndRoadWithPopup(kManifestMissingText);
        return;
    }
    model_.SetManifestName(name);
    // The remote host and the session change only when the name differs. An empty name leaves
    // manifestFolder_ as it was.
    if (model_.GetRemoteHost() != name) {
        model_.SetRemoteHost(name);
        model_.UpdateSessionAfterLogin();
    }
    if (!name.empty()) manifestFolder_ = launcherFolder_ + "/bin/" + name;
    view_.ShowState();
}

void LoginRoad::ApplyServerSettingsText(const std::string& text) {
    RemoteConfig config;
    // Text that does not parse leaves configurationApplied_ as it was, so callers read that flag
    // afterwards to learn whether it took effect.
    if (!config.Parse(text)) return;
    options_.SetServerSettings(&config);
    ConnectionFiles::Instance().ApplyServerSettings(options_.GetServerSettings(), SessionTitle());
    model_.ApplyAdvancedFlags();
    configurationApplied_ = true;
}

void LoginRoad::OnHostSettings(const std::string& text) {
    // DeleteSettingsFile runs only while no user settings have arrived in this attempt.
    if (!userSettingsReceived_) DeleteSettingsFile(SessionTitle(), model_.State().user.value);
    if (!text.empty()) {
        ApplyServerSettingsText(text);
        if (!configurationApplied_) Log("WARNING: could not parse host config from server.");
    }
    // A blocked attempt counts its host settings as not applied.
    if (blocked_) configurationApplied_ = false;
    view_.ShowState();
}

void LoginRoad::OnUserSettings(const std::string& text) {
    userSettingsReceived_ = true;
    std::string profile, user, xml;
    SplitUserSettings(text, SessionTitle(), loginUser_, &profile, &user, &xml);
    if (xml.empty()) return;

    RemoteConfig config;
    if (!config.Parse(xml)) {
        orvo::msgbox::Message("WARNING: could not parse user config from server.");
        orvo::debug::Output("ERROR: failed to parse user config: " + xml + "\n");
        return;
    }
    const std::string applications = config.GetString("supported_applications");
    ConnectionFiles& files = ConnectionFiles::Instance();
    ConnectionStore settings;
    files.LoadSettings(profile, user, &settings);
    // The stored settings are loaded first, so only supported_applications changes and the other
    // parameters are kept.
    settings.SetParameter("supported_applications", applications);
    files.SaveSettings(profile, user, &settings);

    SupportedApplications allowed;
    allowed.SetFromText(applications, false);
    const std::string application = model_.State().application;
    // A blocked attempt stops StartClient and ends the road here. The popup's close then refreshes
    // the application list.
    if (!allowed.Contains(application)) {
        blocked_ = true;
        ShowPopup("You are not authorized to connect to this server with " + application +
                      ". Please select a different application.",
                  kPopupMs);
        EndRoad();
    }
}

void LoginRoad::OnFetcherDone() {
    workers_.DeleteFetcher();
    model_.SetBusy(false);
    // Reaching this point is why every concluding reply sets attemptConcluded_ before the fetcher
    // finishes.
    if (inProgress_ && !attemptConcluded_) {
        // The attempt ended without a manifest and without a reply that said
        // why (the manifest connection failed): the user must hear of it.
        Log(kFailedToConnect);
        EndRoadWithPopup(kFailedToConnect);
    } else if (inProgress_) {
        // The road goes on with the update; Connect waits for its end.
        model_.DisableConnect();
    }
    view_.ShowState();
}

void LoginRoad::ParseAndUpdate(const std::string& text) {
    // A new manifest is made for each manifest text. Without a manifest folder none is made, and
    // the parse error box is shown.
    manifest_.reset();
    if (!manifestFolder_.empty()) manifest_ = std::make_unique<Manifest>(manifestFolder_);
    if (!manifest_ || !manifest_->Parse(text)) {
        manifest_.reset();
        orvo::msgbox::Show("ERROR", "Failed to parse manifest.", orvo::msgbox::Buttons::Ok,
                           orvo::msgbox::Icon::Error);
        EndRoad();
        return;
    }
    // Failing to save is only logged; the update still goes ahead.
    if (!manifest_->Save(text)) orvo::debug::Output("ERROR: could not save the manifest in " + manifestFolder_ + "\n");

    const LoginFormState& state = model_.State();
    const std::string host = HostName();
    Connection update;
    // Only non-empty fields are sent. Unlike the login, the password here never carries the new
    // one.
    const std::pair<const char*, const std::string*> fields[] = {
        {"host", &host}, {"user", &state.user.value}, {"password", &state.password.value},
        {"wr", &state.wr.value}};
    for (const auto& [key, value] : fields) {
        if (!value->empty()) update.SetValue(key, *value);
    }
    heldUpdate_ = update;
    // The update's first message box (a runner configuration the host lacks)
    // would come at once and hide the host's message: it is read first.
    if (!hostMessageOpen_) StartHeldUpdate();
}

void LoginRoad::StartHeldUpdate() {
    // The held update is cleared before it starts, so it starts at most once whether
    // ParseAndUpdate or OnPopupClosed gets here first.
    if (!heldUpdate_ || !manifest_) return;
    const Connection update = *heldUpdate_;
    heldUpdate_.reset();
    workers_.StartUpdate(manifest_.get(), hostSession_, update);
}

// ------------------------------------------------------------------ update

void LoginRoad::OnUpdaterResponse(int code, const std::string& text) {
    switch (code) {
        case ResourceUpdater::kSelfUpdate:
            OnSelfUpdate(text);
            break;
        case ResourceUpdater::kDone:
            Log("Execute client application...");
            // The updater finished, so the client starts next, going through the cache-version
            // check in StartClient.
            StartClient();
            break;
        case ResourceUpdater::kServerConfig:
            OnRunnerConfiguration(text);
            break;
        case ResourceUpdater::kRefused:
            // A refused fetch stays unfetched: the update cannot finish.
            Log(text.empty() ? std::string(kFailedToConnect) : text);
            EndRoadWithPopup(text.empty() ? std::string(kFailedToConnect) : text);
            break;
        case ResourceUpdater::kNotFound:
            // One file is missing; the updater has said so and its final report follows.
            break;
        case ResourceUpdater::kIncomplete:
            // The updater has logged the text line by line.
            EndRoadWithPopup(text.empty() ? std::string(kUpdateFailedText) : text);
            break;
        default:
            orvo::debug::Output(Printf("WARNING: unhandled resource updater response %d\n", code));
            Log(kUpdateFailedText);
            EndRoadWithPopup(kUpdateFailedText);
            break;
    }
}

void LoginRoad::OnSelfUpdate(const std::string& path) {
    Log("Self update detected...");
    // The no-self-update option skips the question. A declined, refused or failed relaunch lets
    // the updater go on.
    if (!options_.IsNoSelfUpdate() && orvo::msgbox::AskYesNo("Software Update", kSelfUpdateQuestion)) {
        const ManifestEntry* self = manifest_ ? manifest_->FindSelfEntry() : nullptr;
        if (self && view_.Relaunch(path, self->hash)) {
            // The fetched copy takes over and this program ends: nothing more
            // is fetched or started here.
            inProgress_ = false;
            return;
        }
        Log(kSelfUpdateNotStartedText);
        ShowPopup(kSelfUpdateNotStartedText, kPopupMs);
    }
    workers_.ContinueUpdate(true);
}

void LoginRoad::OnRunnerConfiguration(const std::string& path) {
    struct stat info {};
    // The runner's configuration file is applied only when host settings did not already take
    // effect and the file is non-empty. A short read counts as unreadable.
    if (!configurationApplied_ && !path.empty() && stat(path.c_str(), &info) == 0 && info.st_size > 0) {
        std::string text;
        if (!orvo::files::ReadFile(path, &text) || text.size() < static_cast<size_t>(info.st_size)) {
            orvo::msgbox::Message(kRemoteConfigUnreadable);
        } else {
            ApplyServerSettingsText(text);
            if (!configurationApplied_) orvo::msgbox::Message(kRemoteConfigUnreadable);
        }
        view_.ShowState();
    }
    Log("Checking PC Requirements...");
    // When the requirements check refuses, its event ends the road, so the update is not
    // continued.
    if (!workers_.CheckRequirements()) return;  // its event ends the road
    workers_.ContinueUpdate(false);
}

void LoginRoad::OnRequirementsResponse(int code, const std::string& text) {
    // Each refusal ends the road with its text (2 is the host's own refusal
    // code, shown like the others).
    if (code == PcRequirementsCheck::kHostDisabled || code == 2 || code == PcRequirementsCheck::kEfsRequired) {
        EndRoadWithPopup(text);
        return;
    }
    // Other codes are only written to debug output, and the road goes on as it is.
    orvo::debug::Output(Printf("unhandled pcrc response: %d\n", code));
}

// ------------------------------------------------------------------ client

void LoginRoad::OnBackgroundOperations(int code) {
    // The data-directory worker is deleted only once it reports all operations complete.
    if (code == DataDirectoryManager::kOperationsComplete) workers_.DeleteDataDirectoryManager();
}

Connection LoginRoad::BuildClientConnection() const {
    const LoginFormState& state = model_.State();
    const std::string title = SessionTitle();
    ConnectionStore store;
    ConnectionFiles::Instance().Load(&store);
    Connection connection;
    if (const Connection* saved = store.FindConnection(title)) saved->CopyTo(&connection);

    connection.SetValue("application", state.application);
    const auto& executables = model_.GetApplicationExecutables();
    const auto executable = executables.find(state.application);
    connection.SetValue("application_exe", executable == executables.end() ? std::string() : executable->second);
    // The client is given the host's resolved IPv4 address, not the typed name.
    connection.SetValue("host", orvo::net::ResolveIPv4(HostName()));
    connection.SetValue("user", state.user.value);
    // The new password is used only when both new-password fields are equal and non-empty.
    const bool newPassword =
        !state.newPassword.value.empty() && state.newPassword.value == state.newPasswordAgain.value;
    connection.SetValue("password", newPassword ? state.newPassword.value : state.password.value);
    connection.SetValue("program", state.program.value);
    const std::string& manifestName = model_.GetManifestName();
    // When no manifest name was received, the remote host name is used instead.
    connection.SetValue("uname", manifestName.empty() ? model_.GetRemoteHost() : manifestName);
    connection.SetValue("wr", state.wr.value);
    // Example: session "Office" with wr "42" gives the title "Office (42)".
    connection.SetValue("title", state.wr.value.empty() ? title : title + " (" + state.wr.value + ")");
    return connection;
}

void LoginRoad::StartClient() {
    // A blocked attempt never starts a client. That popup has already told the user why.
    if (blocked_) return;
    const std::string manifestName = model_.GetManifestName();
    const std::string version = manifest_ ? manifest_->GetCacheVersion() : std::string();
    const bool workRequest = !model_.State().wr.value.empty() || !options_.GetWR().empty();
    const bool current = workers_.IsCacheVersionCurrent(manifestName, version);
    // The expired cache is moved aside on a work request or a stale cache version. If that fails,
    // the attempt ends before any client starts.
    if ((workRequest || !current) && !workers_.MoveExpiredCache(manifestName, version)) {
        // Its message boxes told the user why.
        Log("Please reconnect");
        EndRoad();
        return;
    }

    const Connection connection = BuildClientConnection();
    if (workers_.ExecuteClient(connection, model_.IsLocalHost(), model_.IsStartupMode())) {
        workers_.StartBackgroundOperations();
        // After a successful start the password change is cleared.
        model_.OnPasswordChanged(std::string());
        view_.ShowState();
        return;
    }
    // No client: its message box or the -1 event told the user why.
    Log("Please reconnect");
    EndRoad();
}

void LoginRoad::OnExecuterResponse(int code, const std::string& text) {
    switch (code) {
        case ClientExecuter::kStarted:
            view_.HideWindow();
            Log(text);
            break;
        case ClientExecuter::kEnded:
            // The client has ended, so the launcher exits too.
            view_.ExitApplication();
            break;
        case ClientExecuter::kBackToLogin:
            Log(std::string());
            BackToForm();
            break;
        case ClientExecuter::kStartFailed:
            BackToForm();
            ShowPopup(text, kPopupMs);
            model_.SelectSession(SessionTitle());
            view_.ShowState();
            break;
        default:
            orvo::debug::Output(Printf("unhandled client executer response: %d\n", code));
            break;
    }
}

void LoginRoad::BackToForm() {
    view_.ShowWindow();
    model_.SelectSession(SessionTitle());
    inProgress_ = false;
    EnableChildren();
    model_.UpdateConnectButton();
    view_.ShowState();
    // Returning in startup mode arms the automatic reconnect again.
    if (model_.IsStartupMode()) StartCountdown();
}

// ------------------------------------------------------------------ countdown and popup

void LoginRoad::StartCountdown() {
    StopCountdown();
    // Without a known remote host there is nothing to reconnect to, so only the setup notice is
    // shown.
    if (model_.GetRemoteHost().empty()) {
        ShowPopup(kSetupNotice, kPopupMs);
        return;
    }
    view_.StartCountdownTimer(kCountdownTickMs);
}

void LoginRoad::StopCountdown() {
    view_.StopCountdownTimer();
    countdown_ = 0;
}

void LoginRoad::OnCountdownTick() {
    ++countdown_;
    // Ticks count up from zero. At the notice tick the popup opens with the seconds left until the
    // connect tick. Each later tick rewrites that count, and the connect tick stops the timer and
    // connects.
    if (countdown_ == kCountdownNoticeTick) {
        ShowPopup(CountdownText(kCountdownConnectTick - kCountdownNoticeTick), kCountdownNoticeMs);
    } else if (countdown_ > kCountdownNoticeTick && countdown_ < kCountdownConnectTick) {
        view_.SetPopupText(CountdownText(kCountdownConnectTick - countdown_));
    } else if (countdown_ >= kCountdownConnectTick) {
        StopCountdown();
        model_.DisableConnect();
        DisableChildren();
        // buttonPressed_ stays false here, so in startup mode this starts the client directly.
        Connect();
        view_.ShowState();
    }
}

void LoginRoad::OnPopupClosed(bool cancel) {
    hostMessageOpen_ = false;
    if (cancel) StopCountdown();
    // A held update starts when the host's message closes, but only if the road has not ended
    // meanwhile.
    if (heldUpdate_ && inProgress_) {
        orvo::debug::Output("the host's message has closed: the update starts\n");
        StartHeldUpdate();
    }
    if (blocked_) {
        // After a blocked application, the list and connect button are refreshed so the user can
        // pick another application.
        model_.RefreshApplications(nullptr, std::string());
        model_.UpdateConnectButton();
        view_.ShowState();
    } else {
        view_.FitFrame();
    }
}
