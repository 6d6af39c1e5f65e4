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
// "comhost --window" (a display is needed).
ComhostRun RunComhostScript(const std::vector<std::string>& script, bool windowed = false);

}  // namespace orvo::test
