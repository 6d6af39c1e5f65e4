/*
 * Starts the client application after a login and watches it until it ends. FindClientBinary picks
 * an executable under the launcher folder's "bin". WriteClientToken saves a LaunchToken carrying
 * the login and returns its number. BuildClientArgv joins the path, "--token N" and the argument
 * text. Execute starts the process and posts an EVT_CLIENT_EXECUTER_RESPONSE, then the timer calls
 * PollExit, which shares pid_ and running_ with Execute and posts the final code once.
 * GetClientTimeZone and GetClientLocale supply two of the token's values.
 */
#include "launcher/connection/client_executer.h"

#include <cstdlib>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "launcher/app/launch_token.h"
#include "launcher/app/runner_options.h"
#include "launcher/app/supported_applications.h"
#include "launcher/connection/time_zones.h"
#include "launcher/connection/windows_time_zone.h"
#include "platform/winapi/debug_output.h"
#include "platform/helpers/environment.h"
#include "platform/helpers/files.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/process.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Entries kelvor writes itself: the host's client tokens add to the token
// but replace none of them (who made it and when, whom it logs in where,
// what it runs). "system_title" is the host's to choose.
bool IsOwnEntry(const std::string& key) {
    // Matched exactly and case-sensitively, so a host key "Host" is not own and is copied into the
    // token.
    static const char* const kOwn[] = {"created", "createdby", "session_name", "host", "user", "pass", "program",
                                       "uname", "wr", "ENV_CLIENT_TIMEZONE", "ENV_CLIENT_LOCALE"};
    for (const char* own : kOwn) {
        if (key == own) return true;
    }
    return false;
}

}  // namespace

// The timer's callback holds `this`, so the destructor stops the timer before members go. The
// connection is copied, so later changes to the caller's copy are not seen.
ClientExecuter::ClientExecuter(uint32_t targetId, RunnerOptions* options, const Connection& connection,
                               bool localHost, bool startupMode)
    : timer_([this] { PollExit(kExitPollWaitMs); }),
      targetId_(targetId),
      options_(options),
      localHost_(localHost),
      startupMode_(startupMode) {
    connection.CopyTo(&connection_);
    launcherFolder_ = orvo::files::FolderOf(orvo::paths::ExecutablePath());
}

ClientExecuter::~ClientExecuter() { StopExitPoll(); }

// Order of choice: the host's "application_exe" first, else the executable of the
// supported-applications row for "application". Example: uname "h1", exe "c.exe" gives
// "<folder>/bin/h1/c.exe". A refused name still ends in the message box and "".
std::string ClientExecuter::FindClientBinary() const {
    if (!options_) return std::string();
    const std::string application = connection_.GetValue("application");
    const std::string uname = connection_.GetValue("uname");
    const std::string exe = connection_.GetValue("application_exe");

    // The remote host's name and the executable come from the host and the
    // site's lists: each must be one plain name inside the bin folder.
    bool refused = (!uname.empty() && !orvo::paths::IsPlainFileName(uname)) ||
                   (!exe.empty() && !orvo::paths::IsPlainFileName(exe));
    std::string base = launcherFolder_ + "/bin";
    if (!refused && !uname.empty()) base += "/" + uname;
    if (!refused && !exe.empty()) return base + "/" + exe;
    if (!refused) {
        SupportedApplications table;
        const SupportedApplication* row = table.Find(application);
        // The table's executable must pass the same plain-name test as the host's.
        if (row && !row->GetExecutable().empty() && orvo::paths::IsPlainFileName(row->GetExecutable()))
            return base + "/" + row->GetExecutable();
    } else {
        orvo::debug::Output("Refused client path: remote host \"" + uname + "\", executable \"" + exe + "\"\n");
    }
    orvo::msgbox::Show("Message", "Error, could not determine binary for " + application);
    return std::string();
}

// Each environment entry becomes " --env <quoted>". Only "Solvane" gets "-s", and only when the
// server asks for encryption, the host is not local and this is not startup mode. The options' wr
// wins over the connection's.
std::string ClientExecuter::BuildClientArguments() const {
    if (!options_) return std::string();
    std::string text;
    for (const std::string& entry : options_->GetEnvironment()) text += " --env " + orvo::process::QuoteArgument(entry, true);
    if (connection_.GetValue("application") == "Solvane") {
        const ServerSettings* settings = options_->GetServerSettings();
        if (settings && settings->encryptbv && !localHost_ && !startupMode_) text += " -s ";
        std::string wr = options_->GetWR();
        if (wr.empty()) wr = connection_.GetValue("wr");
        if (!wr.empty()) text += " " + orvo::process::QuoteArgument("-w=" + wr);
    }
    return text;
}

// The path stays one argv element, unsplit, so blanks in the launcher folder survive.
std::vector<std::string> ClientExecuter::BuildClientArgv(const std::string& path, int tokenNumber) const {
    // "%s --token %d %s": the client reads the rest by the Windows rules.
    std::vector<std::string> argv{path};
    auto rest = orvo::process::SplitCommandLine("--token " + std::to_string(tokenNumber) + " " +
                                                BuildClientArguments());
    argv.insert(argv.end(), rest.begin(), rest.end());
    return argv;
}

int ClientExecuter::WriteClientToken() {
    if (!options_) return -1;
    const std::string title = connection_.GetValue("title");
    const std::string application = connection_.GetValue("application");
    const std::string wr = connection_.GetValue("wr");
    std::string program = connection_.GetValue("program");
    // Example: wr "w1" with program "" gives "zi5sandbox w1 default.sh"; with "run" it gives
    // "zi5sandbox w1 run". A program already holding "zi5sandbox " is kept as is.
    if (!wr.empty()) {
        if (program.empty())
            program = "zi5sandbox " + wr + " default.sh";
        else if (!Contains(program, "zi5sandbox "))
            program = "zi5sandbox " + wr + " " + program;
    }

    LaunchToken token;
    std::string host = connection_.GetValue("host");
    if (auto colon = host.find(':'); colon != std::string::npos) {
        SupportedApplications table;
        const SupportedApplication* row = table.Find(application);
        // "h:5000" becomes "h" only when a known row does not keep the port; with no row the host
        // text stays whole.
        if (row && !row->KeepsHostPort()) host = host.substr(0, colon);
    }
    const int port = options_->GetPort();
    token.SetValue("session_name", title);
    // Example: port 4001 gives "h:4001"; port 0 or 4000 leaves the host text unchanged.
    token.SetValue("host", port > 0 && port != kDefaultHostPort ? host + ":" + std::to_string(port) : host);
    token.SetValue("user", connection_.GetValue("user"));
    token.SetValue("pass", connection_.GetValue("password"));
    token.SetValue("program", program);
    token.SetValue("uname", connection_.GetValue("uname"));
    token.SetValue("wr", wr);
    token.SetValue("ENV_CLIENT_TIMEZONE", GetClientTimeZone());
    token.SetValue("ENV_CLIENT_LOCALE", GetClientLocale());
    // Own entries are written first and skipped here, so the host's tokens can add keys but never
    // replace them.
    for (const std::string& key : connection_.GetClientTokenKeys())
        if (!IsOwnEntry(key)) token.SetValue(key, connection_.GetClientToken(key));
    if (connection_.GetClientToken("system_title").empty()) token.SetValue("system_title", title);

    std::string number = token.Save();
    // A number that does not parse also yields 0.
    return number.empty() ? 0 : std::atoi(number.c_str());
}

bool ClientExecuter::Execute(bool startExitPoll) {
    const std::string path = FindClientBinary();
    if (path.empty()) return false;
    // A token number of 0 or -1 is still passed as "--token 0" or "--token -1".
    const int number = WriteClientToken();

    orvo::process::StartOptions start;
    start.argv = BuildClientArgv(path, number);
    orvo::process::StartResult result = orvo::process::Start(start);
    const std::string application = connection_.GetValue("application");
    if (!result.ok()) {
        // Nobody will read the token: do not leave the login lying about.
        if (number > 0) DeleteTokenFile(std::to_string(number));
        orvo::debug::Output("Client start failed: " + path + ": " + result.error + "\n");
        PostResponse(kStartFailed, "Failed to start " + application + " (" + path + ")");
        return false;
    }
    // Set before the timer starts, since PollExit returns false while running_ is false.
    pid_ = result.pid;
    running_ = true;
    PostResponse(kStarted, "Started " + application + "...");
    if (startExitPoll) timer_.Start(kExitPollIntervalMs);
    return true;
}

void ClientExecuter::PostResponse(int code, const std::string& text) {
    EventTargetHandler::PostResult(targetId_, EVT_CLIENT_EXECUTER_RESPONSE, code, text);
}

// Any wait status other than TimedOut counts as the client's end, so the final code is posted once
// and the timer stopped.
bool ClientExecuter::PollExit(int waitMs) {
    if (!running_) return false;
    orvo::process::WaitResult wait = orvo::process::Wait(pid_, waitMs);
    if (wait.status == orvo::process::WaitStatus::TimedOut) return false;
    running_ = false;
    StopExitPoll();
    const int exitCode = orvo::process::WindowsExitCode(wait.exitCode);
    // Read now, so a request that arrived while the client ran still counts.
    bool back = startupMode_ || exitCode == kBackToLoginExitCode || (options_ && options_->IsBackToLogin());
    PostResponse(back ? kBackToLogin : kEnded, std::string());
    return true;
}

void ClientExecuter::StopExitPoll() { timer_.Stop(); }

std::string GetClientTimeZone() {
    std::string name = WindowsTimeZoneName();
    if (name.empty()) return std::string();
    // "" from WindowsTimeZoneName skips the table lookup.
    return TimeZoneTable().Lookup(name);
}

std::string GetClientLocale() {
    // The user's locale: LC_ALL overrides everything, LANG is the default.
    std::string locale;
    // The first variable that is non-empty wins.
    for (const char* variable : {"LC_ALL", "LANG"}) {
        locale = orvo::env::Value(variable);
        if (!locale.empty()) break;
    }
    // Drops the codeset and modifier. "de_DE.UTF-8" becomes "de_DE"; with neither character the
    // whole text stays.
    locale = locale.substr(0, locale.find_first_of(".@"));
    // The C locale follows American English conventions.
    if (locale.empty() || locale == "C" || locale == "POSIX") return "en-US";
    // "de_DE" becomes "de-DE".
    for (char& c : locale)
        if (c == '_') c = '-';
    constexpr size_t kMaxLocaleName = 84;  // 85 wide characters with the NUL
    if (locale.size() > kMaxLocaleName) locale.resize(kMaxLocaleName);
    return locale;
}
