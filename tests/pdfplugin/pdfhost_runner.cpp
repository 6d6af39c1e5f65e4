/*
 * Runs pdfhost and comhost as child programs and splits pdfhost's output into the lines of a
 * HostRun, which Has, Starting and CallAnswers then search. Paths to the plugin, the binaries and
 * the table sets are built from the ORVO_*_DIR build macros. TableFile derives a new table file
 * from a shipped set, and LoadAndInit writes the opening of a pdfhost script.
 */
#include "pdfhost_runner.h"

#include <sstream>

#include "support/test_env.h"

namespace pdfplugin_test {

// Only a whole-line match counts; use Starting for a prefix.
bool HostRun::Has(const std::string& line) const {
    for (const std::string& said : lines) {
        if (said == line) return true;
    }
    return false;
}

std::vector<std::string> HostRun::Starting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& said : lines) {
        if (said.rfind(prefix, 0) == 0) found.push_back(said);
    }
    return found;
}

std::vector<std::string> HostRun::CallAnswers() const {
    std::vector<std::string> answers;
    // The answer is everything after the first "-> " in each "call " line.
    for (const std::string& said : Starting("call ")) answers.push_back(said.substr(said.find("-> ") + 3));
    return answers;
}

// The register command goes to comhost as its input, and only exit status 0 counts as success.
bool RegisterPadControls(std::string* out) {
    return orvo::test::RunProgram({std::string(ORVO_BIN_DIR) + "/comhost", "-"}, out,
                                  "register " + std::string(ORVO_LIB_DIR) + "/padcontrol.so\n") == 0;
}

std::string HostRun::Text() const {
    std::string text;
    for (const std::string& said : lines) text += said + "\n";
    return text;
}

std::string PluginPath(const std::string& build) {
    // For example, "2007-06" gives …/PenvossPlus-2007-06.so, and "" gives …/PenvossPlus.so.
    return std::string(ORVO_LIB_DIR) + "/PenvossPlus" + (build.empty() ? "" : "-" + build) + ".so";
}

std::string TablesPath(const std::string& name) {
    return std::string(ORVO_SOURCE_DIR) + "/tools/pdfhost/tables/" + name + ".tables";
}

// Blank lines and '#' lines are dropped before any change is applied. Each call writes into a new
// temp folder, so two table files never collide.
std::string TableFile(const std::string& base, const std::vector<std::string>& replacements) {
    std::istringstream in(orvo::test::ReadFile(TablesPath(base)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        lines.push_back(line);
    }
    for (const std::string& change : replacements) {
        const bool remove = change[0] == '-';
        // The name is the text up to the first blank, without the leading '-'. For "-Foo", find
        // gives npos, so the length covers the rest of the string: "Foo".
        const std::string name = change.substr(remove ? 1 : 0, change.find(' ') - (remove ? 1 : 0));
        bool replaced = false;
        for (auto it = lines.begin(); it != lines.end();) {
            // Every line whose first word equals the name is affected, so duplicates are all
            // replaced or all removed.
            if (it->substr(0, it->find(' ')) == name) {
                if (remove) {
                    it = lines.erase(it);
                    continue;
                }
                *it = change;
                replaced = true;
            }
            ++it;
        }
        // A new name is appended at the end. Removing a name that is not there changes nothing.
        if (!remove && !replaced) lines.push_back(change);
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    const std::string path = orvo::test::MakeTempFolder("tables") + "/viewer.tables";
    orvo::test::WriteFile(path, text);
    return path;
}

HostRun RunHost(const std::string& script) {
    const std::string path = orvo::test::MakeTempFolder("script") + "/run.script";
    orvo::test::WriteFile(path, script);
    HostRun run;
    std::string out;
    // The script goes through a file, so pdfhost runs it with "run" and no input stream.
    run.status = orvo::test::RunProgram({std::string(ORVO_BIN_DIR) + "/pdfhost", "run", path}, &out);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    return run;
}

HostRun RunPdfhost(const std::vector<std::string>& args) {
    std::vector<std::string> argv{std::string(ORVO_BIN_DIR) + "/pdfhost"};
    argv.insert(argv.end(), args.begin(), args.end());
    HostRun run;
    std::string out;
    run.status = orvo::test::RunProgram(argv, &out);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    return run;
}

std::string LoadAndInit(const std::string& build, const std::string& tables) {
    // Tables come before load, and load before init, in every script the tests build.
    return "tables " + tables + "\nload " + PluginPath(build) + "\ninit\n";
}

}  // namespace pdfplugin_test
