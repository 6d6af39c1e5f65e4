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
    std::function<bool()> initOle;                                   // step 3; absent = success
    std::function<void()> createDocumentTemplate;                    // steps 8-9
    std::function<void()> registerRunning;                           // step 11
    std::function<bool(const CScanCmdInfo&)> processShellCommand;    // step 15
    std::function<void()> showMainWindow;                            // step 16
    std::string programPath;                                         // for the registry entries
};

enum class StartOutcome { Run, Server, End };

// Runs start-up steps 1 to 16 with `args` (after the program name); the
// parsed command line lands in *info.
StartOutcome InitInstance(const std::vector<std::string>& args, StartupHooks& hooks, CScanCmdInfo* info);

// The exit step; `baseExitCode` is what the toolkit's exit would return.
int ExitInstance(int baseExitCode);

}  // namespace imbrel
