// Runs the scripted container `comhost` over a script and gives back what
// it printed, line by line.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scripted_program.h"

namespace orvo::test {

struct ComhostRun {
    int status = -1;
    std::string output;
    std::vector<std::string> lines;
    bool Has(const std::string& line) const;
    long Count(const std::string& line) const;
};

// The script goes to a fresh file under TestRoot(). `windowed` runs
// "comhost --window" (a display is needed). A test is a trusted container:
// comhost scripts every control unless `trusted` is false, when it acts
// as a page's container and refuses controls not safe for scripting.
ComhostRun RunComhostScript(const std::vector<std::string>& script, bool windowed = false, bool trusted = true);

// comhost reading its script from the test one line at a time, for a test
// that looks at the window between two lines (see screen_wait.h).
class ComhostSession : public ScriptedProgram {
public:
    explicit ComhostSession(bool windowed = true, bool trusted = true);

    // Sends the lines one by one; false once comhost stopped reading.
    bool Run(const std::vector<std::string>& lines);

    // "screenshot PATH" and its answer: "" when the file was written, else
    // what comhost said instead.
    std::string Screenshot(const std::string& path);

    // Screenshots to `path` until `wrong` finds nothing amiss in the file
    // (see screen_wait.h); fails with what the last one showed.
    ::testing::AssertionResult Shows(const std::string& path, const std::function<std::string()>& wrong);

    // What comhost printed so far (no status yet).
    ComhostRun SoFar() const;

    // Ends the script and gives back all that comhost printed.
    ComhostRun End();
};

}  // namespace orvo::test
