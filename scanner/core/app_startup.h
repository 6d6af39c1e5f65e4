// CImbrelApp's start-up and exit in their order. The steps that need the
// toolkit (windows, the document template, the shell command) are hooks
// the wx application fills; everything else runs here, testable without a
// display.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scanner/core/scan_cmd_info.h"

namespace imbrel {

struct StartupHooks {
    std::function<bool()> initOle;                                   // the component libraries; absent = success
    std::function<void()> createDocumentTemplate;                    // the document template
    std::function<void()> registerRunning;                           // started by a container
    std::function<bool(const CScanCmdInfo&)> processShellCommand;    // the command's document
    std::function<void()> showMainWindow;                            // the main window
    std::string programPath;                                         // for the registry entries
};

enum class StartOutcome { Run, Server, End };

// Runs the whole start-up with `args` (after the program name); the
// parsed command line lands in *info.
StartOutcome InitInstance(const std::vector<std::string>& args, StartupHooks& hooks, CScanCmdInfo* info);

// True for a start that shows no window: "-install", an output file
// ("-pf=" with a name) or the shell's print verbs ("-p", "-pt"). Such a start
// needs no display. Server starts ("-Embedding") are told apart before.
bool IsWindowlessStart(const std::vector<std::string>& args);

// The exit step; `baseExitCode` is what the toolkit's exit would return.
int ExitInstance(int baseExitCode);

}  // namespace imbrel
