// A program that reads its script from standard input, driven by the test
// one line at a time: between two lines the test can look at the screen,
// and send the next line only once what it waits for is there.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace orvo::test {

class ScriptedProgram {
public:
    // Starts `argv` with its standard input and output held here (stderr
    // stays ours); "NAME=value" entries of `environment` set over ours.
    // Pid() <= 0 when it could not start.
    explicit ScriptedProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
    ~ScriptedProgram();
    ScriptedProgram(const ScriptedProgram&) = delete;
    ScriptedProgram& operator=(const ScriptedProgram&) = delete;

    pid_t Pid() const { return pid_; }

    // Writes `line` and a line break; false once the program stopped reading.
    bool Send(const std::string& line);

    // Reads on until a line that starts with `prefix` and returns it; the
    // lines before it are taken too. Nothing when the output ended or
    // `timeoutMs` passed first.
    std::optional<std::string> WaitFor(const std::string& prefix, int timeoutMs = 30000);

    // The next whole line, nothing when the output ended or the time passed.
    std::optional<std::string> NextLine(int timeoutMs = 30000) { return WaitFor("", timeoutMs); }

    // Closes the program's input: a script program ends its script there.
    void EndInput();

    // Ends the input, reads the rest of the output and waits for the end
    // (at most `timeoutMs`; then it is killed). Its exit status, -1 when it
    // did not exit by itself.
    int Finish(int timeoutMs = 60000);

    // Everything the program printed so far.
    std::string Output() const { return taken_ + pending_; }

private:
    bool ReadMore(int timeoutMs);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string taken_;    // lines WaitFor went past
    std::string pending_;  // read, not yet taken
};

}  // namespace orvo::test
