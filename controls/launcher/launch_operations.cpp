/*
 * Carries out the control's three launches from the page's strings. Launch runs the application
 * named by executablePath or a registry value after checking it against the always-allowed entry
 * and the decrypted list. LaunchClient runs a versioned client under the profile. LaunchRunner
 * writes a launch token and starts a runner with its number. Processes started without waiting are
 * kept in children_ and reaped without blocking at the start of each launch and on destruction.
 * Windows-style paths are mapped before starting, and failures the user should see go to a warning
 * message box.
 */
#include "controls/launcher/launch_operations.h"

#include <optional>

#include "controls/launcher/lanvik_token.h"
#include "platform/com/file_version.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/process.h"
#include "platform/winapi/registry.h"

namespace lanvik {

namespace {

using orvo::reg::Hive;

constexpr size_t kRegistryBuffer = 260;  // bytes, with the terminating NUL
constexpr char kAlwaysAllowed[] = "\\zi5.exe;";
constexpr char kClientFolder[] = "/Ostrel/clients/";
constexpr char kClientExecutable[] = "/zi5.exe";
constexpr char kProfileRunner[] = "/Orvo/kelvor.exe";
constexpr char kMachineRunner[] = "C:\\Orvo\\kelvor.exe";

// A string value that fits the buffer; anything else reads as nothing.
std::optional<std::string> ReadRegistryText(Hive hive, const std::string& key, const std::string& name) {
    std::optional<orvo::reg::Value> value = orvo::reg::GetValue(hive, key, name);
    // Only string values count; the text is cut at its first NUL and must fit 260 bytes with it,
    // so 259 characters pass and 260 do not.
    if (!value || value->type != orvo::reg::ValueType::String) return std::nullopt;
    std::string text = value->data.substr(0, value->data.find('\0'));
    if (text.size() + 1 > kRegistryBuffer) return std::nullopt;
    return text;
}

// Paths compose with "\" in the page's world and "/" here.
std::string Slashes(std::string text) {
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

void ShowMessage(const std::string& text) {
    orvo::msgbox::Show(kMessageBoxCaption, text, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Warning);
}

std::vector<std::string> Split(const std::string& commandLine) {
    return orvo::process::SplitCommandLine(commandLine);
}

}  // namespace

const char kMessageBoxCaption[] = "Lanvik";
const char kNoApplicationPath[] = "There was no application path set prior to launch.";
const char kDefaultApplicationKey[] = "Software\\Orvo\\ZI5\\Path";
const char kRunnerKey[] = "Software\\Orvo\\Runner";

LaunchOperations::LaunchOperations(const LanvikStrings* strings, LanvikEvents* events)
    : strings_(strings), events_(events), ciphers_(events) {}

LaunchOperations::~LaunchOperations() { ReapFinished(); }

bool LaunchOperations::StaysOneArgument(const std::string& text) {
    for (unsigned char c : text) {
        // Quotes, spaces, control characters and DEL are rejected; bytes from 0x80 up pass.
        if (c == '"' || c == ' ' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::string LaunchOperations::GetApplicationPath() const {
    // A path shorter than two characters counts as unset and falls back to the registry.
    if (strings_->executablePath.size() >= 2) return strings_->executablePath;
    const std::string name = strings_->regkey.size() >= 2 ? strings_->regkey : std::string(kDefaultApplicationKey);
    // The default name splits at its last backslash into key "Software\Orvo\ZI5" and value "Path".
    const size_t split = name.rfind('\\');
    if (split == std::string::npos) return std::string();
    return ReadRegistryText(Hive::LocalMachine, name.substr(0, split), name.substr(split + 1)).value_or("");
}

bool LaunchOperations::IsAllowedApp(const std::string& path) {
    // The encrypted result is only traced; it plays no part in the check.
    const std::string trace = ciphers_.EncryptAllowedApps();
    events_->Trace("len=" + std::to_string(trace.size()) + " " + trace);

    std::string list;
    // A list shorter than two characters is ignored, and a failed decryption yields "", leaving
    // only the always-allowed entry.
    if (strings_->allowedApps.size() >= 2) {
        events_->Trace("allowedApps (encrypted) = " + strings_->allowedApps);
        list = ciphers_.DecryptAllowedApps(strings_->allowedApps);
        events_->Trace("allowedApps (decrypted) = " + list);
    }
    // No list entry can make a path that would not reach the program as one
    // argument acceptable: the rest of it would run as something else.
    if (!StaysOneArgument(path)) return false;

    // Backslashes become slashes on both sides before the substring test, so "C:\Apps\zi5.exe"
    // matches the entry "/zi5.exe".
    const std::string entries = Slashes(kAlwaysAllowed + list);
    const std::string tested = Slashes(path);
    size_t start = 0;
    // Using <= also tests the segment after the last ';'; empty segments are skipped.
    while (start <= entries.size()) {
        size_t end = entries.find(';', start);
        if (end == std::string::npos) end = entries.size();
        const std::string entry = entries.substr(start, end - start);
        if (!entry.empty() && tested.find(entry) != std::string::npos) return true;
        start = end + 1;
    }
    return false;
}

bool LaunchOperations::Start(const std::vector<std::string>& argv, int* pid) {
    orvo::process::StartOptions options;
    options.argv = argv;
    orvo::process::StartResult started = orvo::process::Start(options);
    if (!started.ok()) return false;
    if (pid) *pid = started.pid;
    return true;
}

void LaunchOperations::ReapFinished() {
    std::vector<int> running;
    for (int pid : children_) {
        // A zero timeout polls; only children still running (TimedOut) are kept, and any other
        // status drops the pid.
        if (orvo::process::Wait(pid, 0).status == orvo::process::WaitStatus::TimedOut) running.push_back(pid);
    }
    children_ = std::move(running);
}

bool LaunchOperations::Launch(bool wait) {
    ReapFinished();
    const std::string path = GetApplicationPath();
    if (path.empty()) {
        ShowMessage(kNoApplicationPath);
        return false;
    }
    if (!IsAllowedApp(path)) {
        ShowMessage("Unacceptable application: " + path);
        return false;
    }
    // The mapped path becomes argv[0], followed by the page's command line split into arguments.
    std::vector<std::string> argv{orvo::paths::MapWindowsPath(path)};
    for (std::string& argument : Split(strings_->commandline)) argv.push_back(std::move(argument));
    // The trace shows the command before the password joins it.
    events_->Trace("runstring = " + path + " " + strings_->commandline);
    // A password of two or more characters is appended as its own argument after --password.
    if (strings_->password.size() >= 2) {
        argv.push_back("--password");
        argv.push_back(strings_->password);
    }
    int pid = -1;
    if (!Start(argv, &pid)) return false;
    if (!wait) {
        children_.push_back(pid);
        events_->Notify("Returning true for launch with no wait");
        return true;
    }
    // Waiting succeeds only when the child exits normally with code 0.
    orvo::process::WaitResult ended = orvo::process::Wait(pid, -1);
    return ended.status == orvo::process::WaitStatus::Exited && ended.exitCode == 0;
}

bool LaunchOperations::LaunchClient(const std::string& version) {
    ReapFinished();
    // Separators, colons, ".." and anything StaysOneArgument rejects fail, so the version stays a
    // single folder name; "5.1" runs the profile's "/Ostrel/clients/5.1/zi5.exe".
    if (version.find_first_of("\\/:") != std::string::npos || version.find("..") != std::string::npos ||
        !StaysOneArgument(version)) {
        return false;
    }
    std::vector<std::string> argv{orvo::paths::ProfileFolder() + kClientFolder + version + kClientExecutable};
    for (std::string& argument : Split(strings_->commandline)) argv.push_back(std::move(argument));
    int pid = -1;
    if (!Start(argv, &pid)) return false;
    children_.push_back(pid);
    return true;
}

bool LaunchOperations::LaunchRunner() {
    ReapFinished();
    LaunchToken token;
    token.SetValue("user", strings_->user);
    token.SetValue("host", strings_->host);
    // The pass string is decrypted as an auth token before it is stored; a failure stores "".
    token.SetValue("pass", ciphers_.DecryptAuthToken(strings_->pass));
    token.SetValue("secure", strings_->secure);
    token.SetValue("uname", strings_->uname);
    token.SetValue("altclient", "zi5.exe");
    token.SetValue("program", strings_->program);
    const std::string number = token.Save();
    // The returned number is used only when Save marked the token valid.
    if (!token.IsValid()) {
        ShowMessage(token.ErrorText());
        return false;
    }

    // HKLM is read when the runner key exists there; otherwise HKCU is read.
    const Hive hive = orvo::reg::KeyExists(Hive::LocalMachine, kRunnerKey) ? Hive::LocalMachine : Hive::CurrentUser;
    const std::string runner = ReadRegistryText(hive, kRunnerKey, "Path").value_or("");

    std::vector<std::vector<std::string>> attempts;
    // The registry runner is tried first, then the profile runner, and the first one that starts
    // wins.
    if (!runner.empty()) attempts.push_back({orvo::paths::MapWindowsPath(runner), "--token", number});
    attempts.push_back({orvo::paths::ProfileFolder() + kProfileRunner, "--token", number});
    int pid = -1;
    for (const auto& argv : attempts) {
        if (Start(argv, &pid)) {
            children_.push_back(pid);
            return true;
        }
    }
    const FileMajorVersion machine = GetFileMajorVersion();
    // The machine-wide runner is tried last, and only when its file's major version is 2 or more.
    if (machine.ok && machine.major >= 2 &&
        Start({orvo::paths::MapWindowsPath(kMachineRunner), "--token", number}, &pid)) {
        children_.push_back(pid);
        return true;
    }
    return false;
}

FileMajorVersion LaunchOperations::GetFileMajorVersion() {
    FileMajorVersion result;
    orvo::com::FileVersion version;
    // When the file's version cannot be read, ok stays false and the fixed runner is skipped.
    if (!orvo::com::ReadFileVersion(orvo::paths::MapWindowsPath(kMachineRunner), &version)) return result;
    result.ok = true;
    result.major = version.major;
    result.minor = version.minor;
    result.build = version.build;
    result.revision = version.revision;
    return result;
}

}  // namespace lanvik
