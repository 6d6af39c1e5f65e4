#include "comhost_script.h"

#include <algorithm>
#include <cstdlib>

#include "test_env.h"

namespace orvo::test {

bool ComhostRun::Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

long ComhostRun::Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }

ComhostRun RunComhostScript(const std::vector<std::string>& script, bool windowed, bool trusted) {
    std::string text;
    for (const std::string& line : script) text += line + "\n";
    const std::string file = MakeTempFolder("script") + "/script.txt";
    WriteFile(file, text);
    ComhostRun run;
    std::vector<std::string> argv = {std::string(ORVO_BIN_DIR) + "/comhost", file};
    if (windowed) argv.insert(argv.begin() + 1, "--window");
    if (trusted) setenv("ORVO_COMHOST_TRUST", "1", 1);
    run.status = RunProgram(argv, &run.output);
    unsetenv("ORVO_COMHOST_TRUST");
    size_t start = 0;
    while (start < run.output.size()) {
        size_t end = run.output.find('\n', start);
        run.lines.push_back(run.output.substr(start, end - start));
        start = end == std::string::npos ? run.output.size() : end + 1;
    }
    return run;
}

}  // namespace orvo::test
