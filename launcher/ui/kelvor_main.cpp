// kelvor's entry point: the toolkit's checks of its build options, then MainApp.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/app/command_line.h"
#include "launcher/app/runner_options.h"
#include "launcher/app/startup.h"
#include "launcher/ui/main_app.h"
#include "platform/com/file_version.h"
#include "platform/helpers/crypto.h"
#include "platform/winapi/display.h"

// The launcher control starts this program only when its file version is 2 or later.
ORVO_FILE_VERSION(3, 2002, 2056, 0)

wxIMPLEMENT_APP_NO_MAIN(MainApp);

namespace {

// Without a display the toolkit cannot start, yet a run that ends during the
// command line ("--createsession" without its select flag, a usage error)
// needs no window: carry out those first steps alone.
int RunWithoutDisplay(const std::vector<std::string>& args) {
    orvo::crypto::LoadDefaultProviders();
    UpdateRunnerRegistry();
    RunnerOptions options;
    HandOverTexts texts;
    if (!ParseCommandLine(args, options, texts)) {
        const bool created = std::find(args.begin(), args.end(), "--createsession") != args.end();
        return created ? 0 : 2;
    }
    std::fprintf(stderr, "kelvor: no display to show the login form on\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!orvo::display::Named()) return RunWithoutDisplay(std::vector<std::string>(argv + 1, argv + argc));
    return wxEntry(argc, argv);
}
