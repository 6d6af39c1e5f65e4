// Runs the stand-in viewer on a script and hands back what it said.
#pragma once

#include <string>
#include <vector>

namespace pdfplugin_test {

struct HostRun {
    int status = -1;
    std::vector<std::string> lines;

    bool Has(const std::string& line) const;
    // Lines that start with `prefix`, in order.
    std::vector<std::string> Starting(const std::string& prefix) const;
    // The answer part ("-> ...") of every "call" line, in order.
    std::vector<std::string> CallAnswers() const;
    std::string Text() const;
};

std::string PluginPath(const std::string& build);  // "" for the current build, else "2007-06", ...
std::string TablesPath(const std::string& name);   // "full", "2007-06", ...

// Writes a table file into the test's folder: the named set with
// `replacements` ("NAME VERSION [flags]" replaces or adds NAME; "-NAME" removes it).
std::string TableFile(const std::string& base, const std::vector<std::string>& replacements);

HostRun RunHost(const std::string& script);
// pdfhost with its own arguments (sign, validate).
HostRun RunPdfhost(const std::vector<std::string>& args);

// Registers the pad stand-ins through comhost; its output on failure.
bool RegisterPadControls(std::string* out);

// The lines of a script that loads `build` with `tables` and inits it.
std::string LoadAndInit(const std::string& build, const std::string& tables);

}  // namespace pdfplugin_test
