// Handing kelvor over to a newer copy of itself.
//
// The running program starts the fetched copy with "--replace <its own
// path>" and "--waitpid <its pid>" and ends (StartFetchedCopy). The fetched
// copy ends every other process of the old file, moves itself over it and
// starts it again (FinishReplace). Processes are started from argv vectors
// only; nothing here goes through a shell or a command string.
#pragma once

#include <string>
#include <vector>

class RunnerOptions;

// What the run hands on to the next process.
struct SelfReplaceHandOn {
    std::string workRequest;
    std::string session;
    std::string applicationText;
    std::string supportedApplicationsText;
    std::vector<std::string> environment;
};

// The hand-on of this run; `options` may be null (then only the two texts).
SelfReplaceHandOn HandOnFromOptions(const RunnerOptions* options, const std::string& applicationText,
                                    const std::string& supportedApplicationsText);

// fetched --replace running --waitpid pid [--wr W] [--session S]
// [--application A] [--supported_applications L] [--env E]...
std::vector<std::string> BuildRelaunchArgv(const std::string& fetchedPath, const std::string& runningPath,
                                           int pid, const SelfReplaceHandOn& handOn);

// replacePath [--wr W] [--application A] [--env E]...: the session and the
// supported applications are not handed on to the final program.
std::vector<std::string> BuildRestartArgv(const std::string& replacePath, const SelfReplaceHandOn& handOn);

enum class RelaunchResult { Started, DigestMismatch, StartFailed };

// Starts the fetched copy when its MD5 equals `manifestHash` (letter case
// ignored); the caller then leaves its event loop. A copy whose digest
// differs is never started.
RelaunchResult StartFetchedCopy(const std::string& fetchedPath, const std::string& manifestHash,
                                const SelfReplaceHandOn& handOn);

// Ends (SIGKILL) every other process of this user that runs the file at
// `path`. A bare file name compares names only. A process of that name whose
// executable cannot be read is ended too. Returns how many were ended.
int TerminateOtherCopies(const std::string& path);

// Moves `source` over `target`: a rename, or, across file systems, a copy to
// a temporary name beside the target, then a rename and the removal of the
// source, so the target is never half written. Retries `retries` times,
// `retrySleepMs` apart.
bool MoveFileWithRetries(const std::string& source, const std::string& target, int retries = 5,
                         int retrySleepMs = 1000);

struct ReplaceTiming {
    int settleMs = 1000;      // after ending the old processes
    int retries = 5;
    int retrySleepMs = 1000;
};

// The fetched copy's side, after the wait for "--waitpid": ends the other
// copies of `replacePath`, moves the running executable over it and starts
// it with the hand-on. Returns whether the final program was started; a
// failed move still starts the old file (the old version then runs).
bool FinishReplace(const std::string& replacePath, const SelfReplaceHandOn& handOn,
                   const ReplaceTiming& timing = ReplaceTiming());
