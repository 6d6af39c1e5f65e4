// Runs the scripted container `comhost` over a script and gives back what
// it printed, line by line.
#pragma once

#include <string>
#include <vector>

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

}  // namespace orvo::test
