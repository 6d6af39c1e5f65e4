/*
 * Finds and drives X windows by running the xdotool program through RunProgram.
 */
#include "support/x_windows.h"

#include "platform/winapi/process.h"
#include "support/test_env.h"

namespace orvo::test {

std::string FindVisibleWindow(int pid, const std::string& title, int timeoutMs) {
    // Searches every 100 ms, so the default 30000 allows up to 300 searches; it stops early once
    // the process has ended.
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        std::string out;
        RunProgram({"/usr/bin/xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", title},
                   &out);
        // Only the first line of output is kept: one window id.
        if (!out.empty()) return out.substr(0, out.find('\n'));
        if (!process::IsRunning(pid)) return "";
        RunProgram({"/bin/sleep", "0.1"});
    }
    return "";
}

std::string Xdotool(const std::vector<std::string>& args, bool* ok) {
    std::vector<std::string> argv = {"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    const bool ran = RunProgram(argv, &out) == 0;
    if (ok) *ok = ran;
    return ran ? out : std::string();
}

}  // namespace orvo::test
