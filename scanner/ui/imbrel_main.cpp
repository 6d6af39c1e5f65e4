#include <string>
#include <vector>

#include "platform/paths.h"
#include "scanner/server/document_server.h"
#include "scanner/ui/imbrel_wx_app.h"

wxIMPLEMENT_APP_NO_MAIN(imbrel::ImbrelWxApp);

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // A container's start serves the document without the toolkit (no window, no display).
    if (imbrel::IsServerStart(args)) return imbrel::RunServerProcess(args, orvo::paths::ExecutablePath());
    return wxEntry(argc, argv);
}
