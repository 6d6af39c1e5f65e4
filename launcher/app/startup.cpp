/*
 * Runs kelvor's window-less start-up steps. These are registry housekeeping, logging the command
 * line, waiting for the process named by "--waitpid", the prompt rule, the connection-file pass,
 * finishing a self-replacement and the SIGUSR1 back-to-login handler. The only state the steps
 * share is g_backToLoginTarget, which InstallBackToLoginSignal sets before the handler is
 * installed and clears after the signal is ignored again.
 */
#include "launcher/app/startup.h"

#include <atomic>
#include <csignal>

#include "launcher/app/command_line.h"
#include "launcher/app/connection_files.h"
#include "launcher/app/logger.h"
#include "launcher/app/runner_options.h"
#include "launcher/app/self_replace.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/process.h"
#include "platform/winapi/registry.h"

const char kRunnerRegistryKey[] = "Software\\Orvo\\Runner\\";
const char kRunnerRegistryPathValue[] = "Path";
const char kDebugFileLogKey[] = "SOFTWARE\\Orvo\\CLIENT\\DEBUG_FILELOG_MESSAGES";

namespace reg = orvo::reg;

void UpdateRunnerRegistry() {
    if (reg::KeyExists(reg::Hive::CurrentUser, kDebugFileLogKey)) {
        reg::DeleteKey(reg::Hive::CurrentUser, kDebugFileLogKey);
    }
    // The key is created only when absent; if creating it fails, the function returns before Path
    // is written.
    if (!reg::KeyExists(reg::Hive::CurrentUser, kRunnerRegistryKey) &&
        !reg::CreateKey(reg::Hive::CurrentUser, kRunnerRegistryKey)) {
        orvo::msgbox::Message("Notification: Failed to create registry key.");
        return;
    }
    // A Path value that GetString already yields is left as it is, so the first recorded location
    // stays.
    if (reg::GetString(reg::Hive::CurrentUser, kRunnerRegistryKey, kRunnerRegistryPathValue)) return;
    if (!reg::SetString(reg::Hive::CurrentUser, kRunnerRegistryKey, kRunnerRegistryPathValue,
                        orvo::paths::ExecutablePath())) {
        orvo::msgbox::Message("Notification: Failed to write path to registry.");
    }
}

void LogCommandLine(const std::vector<std::string>& args) {
    Logger::Get().Log("Command Line: " + BuildLoggedCommandLine(args), -1, false, true, true);
}

bool WaitForPreviousProcess(int pid, int timeoutMs) {
    // A pid of zero or below is treated as nothing to wait for.
    if (pid <= 0) return true;
    const orvo::process::WaitResult result = orvo::process::Wait(pid, timeoutMs);
    // Any outcome other than a time-out, including a wait that fails, lets start-up go on as
    // success.
    if (result.status != orvo::process::WaitStatus::TimedOut) return true;
    orvo::msgbox::Message(
        "Operation timed out waiting on previous process to terminate. If you experience any problems, please "
        "reboot your PC at your earliest convenience and retry this update.");
    return false;
}

void ApplyPromptRule(RunnerOptions& options) {
    if (!options.IsPrompt()) return;
    options.SetUser(std::string());
    options.SetPassword(std::string());
}

void RunConnectionFilePass(RunnerOptions& options) {
    ConnectionFiles& files = ConnectionFiles::Instance();
    files.SetRunnerOptions(&options);
    files.LoadAndMigrate(nullptr);
}

void FinishSelfReplacement(RunnerOptions& options, const std::string& applicationText,
                           const std::string& supportedApplicationsText) {
    FinishReplace(options.GetReplacePath(), HandOnFromOptions(&options, applicationText, supportedApplicationsText));
}

namespace {

// Atomic operations used in a signal handler must be lock-free to be async-signal-safe; these
// checks stop the build where they are not.
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
static_assert(std::atomic<RunnerOptions*>::is_always_lock_free, "the signal handler needs a lock-free pointer");

std::atomic<RunnerOptions*> g_backToLoginTarget{nullptr};

// A null target, before installation or after the clear, makes the signal do nothing.
extern "C" void OnBackToLoginSignal(int) {
    if (RunnerOptions* options = g_backToLoginTarget.load()) options->SetBackToLogin(true);
}

}  // namespace

void InstallBackToLoginSignal(RunnerOptions* options) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by SIGUSR1 restart instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    if (options) {
        // The target is stored before sigaction, so a signal arriving right after installation
        // already finds the options.
        g_backToLoginTarget.store(options);
        action.sa_handler = OnBackToLoginSignal;
    } else {
        // SIG_DFL would end the program on a late signal: ignore it instead.
        action.sa_handler = SIG_IGN;
    }
    sigaction(SIGUSR1, &action, nullptr);
    // The pointer is cleared only after SIG_IGN is in place, so a signal delivered from then on no
    // longer reaches the handler.
    if (!options) g_backToLoginTarget.store(nullptr);
}
