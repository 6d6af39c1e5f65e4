#include "platform/winapi/shell_open.h"

#include <cstdlib>
#include <thread>

#include "platform/winapi/process.h"

namespace orvo::shell {

bool OpenDocument(const std::string& path) {
    const char* replaced = std::getenv("ORVO_OPEN_PROGRAM");
    process::StartOptions options;
    options.argv = {replaced && *replaced ? replaced : "xdg-open", path};
    options.makeExecutable = false;
    process::StartResult started = process::Start(options);
    if (!started.ok()) return false;
    // The waiter holds nothing but the id, so it may outlive everything else.
    std::thread([pid = started.pid] { process::Wait(pid, -1); }).detach();
    return true;
}

}  // namespace orvo::shell
