// A stand-in for kelvor in the self-replacement tests: it runs the same
// self-replacement steps and records every start in $STUB_RECORD as
// "exe<TAB>cwd<TAB>arg1<TAB>arg2...".
//   --replace P --waitpid N   the fetched copy's side (short timings)
//   STUB_RELAUNCH_TO / STUB_RELAUNCH_HASH, once per $STUB_RELAUNCH_ONCE:
//                             hand over to a fetched copy, as kelvor does
//   STUB_LINGER=ms            stay alive that long (an "other copy")
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/app/self_replace.h"
#include "platform/helpers/environment.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/process.h"

namespace {

// Opens STUB_RECORD in append mode on each call, so the lines of several stub processes build up
// in one file. Nothing is recorded without the variable.
void Record(const std::vector<std::string>& fields) {
    const char* path = std::getenv("STUB_RECORD");
    if (!path) return;
    std::string line;
    // Every field except the first is preceded by a tab.
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + fields[i];
    std::ofstream(path, std::ios::app) << line << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    char cwd[4096] = {};
    // If getcwd fails, the directory field is recorded as empty.
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
    // Each record line holds the executable path, the working directory and the arguments after
    // argv[0].
    std::vector<std::string> fields{orvo::paths::ExecutablePath(), cwd};
    fields.insert(fields.end(), args.begin() + 1, args.end());
    Record(fields);

    std::string replace;
    int waitPid = 0;
    SelfReplaceHandOn handOn;
    // The bound i + 1 < args.size() ignores a flag at the very end with no value, and each
    // recognized flag consumes its value through ++i.
    for (size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--replace") replace = args[++i];
        else if (args[i] == "--waitpid") waitPid = std::atoi(args[++i].c_str());
        else if (args[i] == "--wr") handOn.workRequest = args[++i];
        else if (args[i] == "--session") handOn.session = args[++i];
        else if (args[i] == "--application") handOn.applicationText = args[++i];
        else if (args[i] == "--supported_applications") handOn.supportedApplicationsText = args[++i];
        else if (args[i] == "--env") handOn.environment.push_back(args[++i]);
    }

    // Waits for the given process, with a limit of 5000, before replacing anything.
    if (waitPid > 0) orvo::process::Wait(waitPid, 5000);
    if (!replace.empty()) {
        ReplaceTiming timing;
        // Short settle and retry times keep the self-replacement tests quick.
        timing.settleMs = 50;
        timing.retrySleepMs = 50;
        return FinishReplace(replace, handOn, timing) ? 0 : 1;
    }

    const std::string once = orvo::env::Value("STUB_RELAUNCH_ONCE");
    if (!orvo::env::Value("STUB_RELAUNCH_TO").empty() && !once.empty()) {
        // O_CREAT with O_EXCL succeeds in only one process, so only the first start that sees
        // STUB_RELAUNCH_ONCE hands over. Later starts fall through to the linger step.
        const int fd = open(once.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            SelfReplaceHandOn mine{"W1", "S1", "A1", "app1:exe1", {"E1=1", "E2=two words"}};
            const RelaunchResult result = StartFetchedCopy(orvo::env::Value("STUB_RELAUNCH_TO"), orvo::env::Value("STUB_RELAUNCH_HASH"), mine);
            // The handover outcome is recorded as started, mismatch or failed.
            Record({"relaunch", result == RelaunchResult::Started          ? "started"
                                : result == RelaunchResult::DigestMismatch ? "mismatch"
                                                                           : "failed"});
            return 0;
        }
    }
    if (!orvo::env::Value("STUB_LINGER").empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(orvo::env::Value("STUB_LINGER").c_str())));
    }
    return 0;
}
