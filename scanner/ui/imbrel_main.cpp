#include <cstdio>
#include <string>
#include <vector>

#include "platform/helpers/paths.h"
#include "scanner/core/app_startup.h"
#include "scanner/runs/windowless_start.h"
#include "scanner/server/document_server.h"
#include "scanner/server/in_place_ui.h"
#include "scanner/ui/in_place_frame.h"
#include "scanner/ui/imbrel_wx_app.h"

wxIMPLEMENT_APP_NO_MAIN(imbrel::ImbrelWxApp);

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // A container's start serves the document without the toolkit (no window, no display).
    if (imbrel::IsHelpRequest(args)) {
        std::fputs(imbrel::UsageText(), stdout);
        return 0;
    }
    if (imbrel::IsServerStart(args)) {
        imbrel::InstallInPlaceUi(imbrel::MakeWxInPlaceUi());
        return imbrel::RunServerProcess(args, orvo::paths::ExecutablePath());
    }
    // Starts that show no window need no display either.
    if (imbrel::IsWindowlessStart(args)) return imbrel::RunWindowlessStart(args, orvo::paths::ExecutablePath());
    return wxEntry(argc, argv);
}
