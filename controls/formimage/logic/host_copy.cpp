/*
 * Builds and runs the pscp.exe command that copies one file to or from a host. CopyWithHost first
 * requires all five text fields to be non-empty. RefusedHostCopy then vetoes values that would
 * break the command's quoting. Only after that does PscpCommand assemble the command and
 * RunAndWait run it. Each refusal shows a message box and answers false, and the send flag decides
 * which of source and destination is the host-side name.
 */
#include "controls/formimage/logic/host_copy.h"

#include "controls/formimage/logic/control_error.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/process.h"
#include "platform/winapi/prompts.h"

namespace plenvo {

std::string RemoteName(const std::string& hostname, const std::string& name) {
    // "box:/tmp/a" stays as it is, while "a.txt" on host "box" becomes "box:a.txt".
    return name.find(':') != std::string::npos ? name : hostname + ":" + name;
}

std::string LocalName(const std::string& workingFolder, const std::string& name) {
    // Any slash or backslash counts, so "sub\a.txt" is left unchanged rather than put under the
    // working folder.
    return name.find_first_of("/\\") != std::string::npos ? name : workingFolder + "/" + name;
}

std::string RefusedHostCopy(const HostCopyRequest& r) {
    // At most 5 digits keeps std::stol from overflowing. The range check then refuses 0 and values
    // such as 99999.
    const bool digits = !r.port.empty() && r.port.size() <= 5 &&
                        r.port.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stol(r.port) < 1 || std::stol(r.port) > 65535) return "Port is not a number!";
    if (r.customer.find_first_of(" \t\r\n\v\f\"") != std::string::npos) {
        return "Customer must not hold blanks or quotes!";
    }
    // Quoted operands still end at a quote, at a backslash before the closing
    // quote, and read as options when they begin with a dash.
    for (const std::string* name : {&r.hostname, &r.source, &r.destination}) {
        // The emptiness test comes first, so front() and back() are never read on an empty name.
        if (name->empty() || name->find('"') != std::string::npos || name->back() == '\\' || name->front() == '-') {
            return "Host and file names must not hold quotes, end in a backslash or begin with a dash!";
        }
    }
    return "";
}

std::string PscpCommand(const std::string& installPath, const std::string& workingFolder,
                        const HostCopyRequest& r) {
    const std::string remote = RemoteName(r.hostname, r.send ? r.destination : r.source);
    const std::string local = LocalName(workingFolder, r.send ? r.source : r.destination);
    // Sending copies the local name to the remote one, and fetching copies the other way. Both
    // names are prefixed first, so each side gets its own rule.
    const std::string& source = r.send ? local : remote;
    const std::string& destination = r.send ? remote : local;
    // Sending a.txt to /tmp/a.txt on host h, port 22, customer c gives "<install>\pscp.exe" -2 -P
    // 22 -batch -cust c "<folder>/a.txt" "h:/tmp/a.txt".
    return "\"" + installPath + "\\pscp.exe\"" + " -2 -P " + r.port + " -batch -cust " + r.customer + " \"" + source +
           "\" \"" + destination + "\"";
}

long RunAndWait(const std::string& command) {
    orvo::process::StartOptions options;
    options.argv = orvo::process::SplitCommandLine(command);
    if (options.argv.empty() || options.argv[0].empty()) return -1;
    // Only the program path is mapped; the file names in later arguments pass through as split.
    options.argv[0] = orvo::paths::MapWindowsPath(options.argv[0]);
    const orvo::process::StartResult started = orvo::process::Start(options);
    if (!started.ok()) return -1;
    const orvo::process::WaitResult waited = orvo::process::Wait(started.pid, -1);
    // A process that did not exit normally also answers -1, like a failed start.
    if (waited.status != orvo::process::WaitStatus::Exited) return -1;
    return waited.exitCode;
}

bool CopyWithHost(const HostCopyRequest& request, const HostCopyPlace& place) {
    const std::string prefix = std::string("Plenvo Control ") + (request.send ? "SendFileToHost" : "GetFileFromHost") +
                               " Error: ";
    auto refuse = [&](const std::string& reason) {
        orvo::msgbox::Show(kDefaultCaption, prefix + reason, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
        return false;
    };
    for (const std::string* given :
         {&request.customer, &request.port, &request.hostname, &request.source, &request.destination}) {
        if (given->empty()) return refuse("Missing argument!");
    }
    if (const std::string refused = RefusedHostCopy(request); !refused.empty()) return refuse(refused);
    const std::string command = PscpCommand(place.installPath, place.workingFolder, request);
    // The input box only shows the command: its answer is ignored and the same command runs.
    if (place.debug) orvo::prompt::InputBox("Exe String", "PSCP Debug Enabled", command);
    // Any non-zero exit code answers false, and so does the -1 of a failed start or wait.
    return RunAndWait(command) == 0;
}

}  // namespace plenvo
