/*
 * Drives comhost from tests in two ways. RunComhostScript writes the whole script to a file and
 * runs comhost once over it. ComhostSession feeds lines on comhost's standard input ("-") and can
 * take screenshots between them. Both turn what comhost printed into a ComhostRun, split into
 * lines by MakeRun, so tests can check for exact lines or count them.
 */
#include "comhost_script.h"

#include <algorithm>
#include <cstdlib>

#include "screen_wait.h"
#include "test_env.h"

namespace orvo::test {

namespace {

ComhostRun MakeRun(int status, std::string output) {
    ComhostRun run;
    run.status = status;
    run.output = std::move(output);
    size_t start = 0;
    while (start < run.output.size()) {
        size_t end = run.output.find('\n', start);
        // With no newline left, end is npos and npos - start still reaches the end of the string,
        // so a last line without a newline is kept, and a trailing newline adds no empty line;
        // "a\nb" gives "a" and "b".
        run.lines.push_back(run.output.substr(start, end - start));
        start = end == std::string::npos ? run.output.size() : end + 1;
    }
    return run;
}

std::vector<std::string> ComhostArgv(bool windowed, const std::string& script) {
    std::vector<std::string> argv = {std::string(ORVO_BIN_DIR) + "/comhost", script};
    // The flag goes right after the program path and before the script: "comhost --window script".
    if (windowed) argv.insert(argv.begin() + 1, "--window");
    return argv;
}

}  // namespace

bool ComhostRun::Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

long ComhostRun::Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }

ComhostRun RunComhostScript(const std::vector<std::string>& script, bool windowed, bool trusted) {
    std::string text;
    for (const std::string& line : script) text += line + "\n";
    const std::string file = MakeTempFolder("script") + "/script.txt";
    WriteFile(file, text);
    std::string output;
    if (trusted) setenv("ORVO_COMHOST_TRUST", "1", 1);
    const int status = RunProgram(ComhostArgv(windowed, file), &output);
    // Unset again so a later run without the flag does not inherit the variable from this
    // process's environment.
    unsetenv("ORVO_COMHOST_TRUST");
    return MakeRun(status, std::move(output));
}

ComhostSession::ComhostSession(bool windowed, bool trusted)
    : ScriptedProgram(ComhostArgv(windowed, "-"), trusted ? std::vector<std::string>{"ORVO_COMHOST_TRUST=1"}
                                                           : std::vector<std::string>{}) {}

bool ComhostSession::Run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (!Send(line)) return false;
    }
    return true;
}

std::string ComhostSession::Screenshot(const std::string& path) {
    const std::string said = "screenshot " + path;
    if (!Send(said)) return "comhost no longer reads its script";
    const auto answer = WaitFor(said);
    if (!answer) return "comhost did not answer " + said;
    return *answer == said ? "" : *answer;
}

::testing::AssertionResult ComhostSession::Shows(const std::string& path, const std::function<std::string()>& wrong) {
    return SeenWithin([&] {
        const std::string failed = Screenshot(path);
        return failed.empty() ? wrong() : failed;
    });
}

ComhostRun ComhostSession::SoFar() const { return MakeRun(-1, Output()); }

ComhostRun ComhostSession::End() {
    const int status = Finish();
    return MakeRun(status, Output());
}

}  // namespace orvo::test
