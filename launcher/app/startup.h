// The steps of kelvor's start-up that need no window, each a call of its own
// so the application object reads as the list of steps it runs.
#pragma once

#include <string>
#include <vector>

class RunnerOptions;

// HKEY_CURRENT_USER\Software\Orvo\Runner, value "Path": where the launcher
// control finds kelvor. Written once, never replaced.
extern const char kRunnerRegistryKey[];
extern const char kRunnerRegistryPathValue[];
// An old client's debug switch, removed at every start.
extern const char kDebugFileLogKey[];

// Deletes the old debug key and records the running executable as "Path"
// when that value is missing. Failures are shown and start-up goes on.
void UpdateRunnerRegistry();

// Logs "Command Line: ..." (password masked) to the log file and the
// debugger output.
void LogCommandLine(const std::vector<std::string>& args);

// How long the "--waitpid" process gets to end.
constexpr int kWaitPidTimeoutMs = 5000;

// Waits for the process of "--waitpid" to end; on a time-out shows why and
// returns false (start-up goes on either way). A process that is already
// gone returns true at once.
bool WaitForPreviousProcess(int pid, int timeoutMs = kWaitPidTimeoutMs);

// "--prompt": the user types user and password whatever the command line
// and the token said.
void ApplyPromptRule(RunnerOptions& options);

// Loads the connection file once and runs its first-start migration; the
// login form loads its own copy later.
void RunConnectionFilePass(RunnerOptions& options);

// Ends a self-replacement started with "--replace" (the fetched copy's side).
void FinishSelfReplacement(RunnerOptions& options, const std::string& applicationText,
                           const std::string& supportedApplicationsText);

// Window message 2022 of the old system: SIGUSR1 asks that the login form
// come back when the client ends. The handler only stores the options'
// back-to-login flag (a lock-free atomic). Installing with nullptr ignores
// the signal again (at exit, before the options go).
void InstallBackToLoginSignal(RunnerOptions* options);
