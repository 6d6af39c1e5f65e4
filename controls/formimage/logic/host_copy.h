// Host file copy through the SSH copy program "pscp.exe" in the install
// folder: the command text, and starting it and waiting for its end.
#pragma once

#include <string>

namespace plenvo {

struct HostCopyRequest {
    std::string customer;
    std::string port;
    std::string hostname;
    std::string source;
    std::string destination;
    bool send = true;  // false: fetch from the host
};

// The host-side name: unchanged when it holds ":", else host ":" name.
std::string RemoteName(const std::string& hostname, const std::string& name);
// The workstation-side name: unchanged when it holds "/" or "\", else the
// working folder "/" name.
std::string LocalName(const std::string& workingFolder, const std::string& name);

// Why the copy program must not be started with these values, or "" when
// they are fine: the port and the customer stand unquoted in the command,
// so a port that is not a number or a customer holding a blank would reach
// the program as further options; a double quote or a closing backslash in
// a name would end its quotes early, and a leading dash make it an option;
// an empty name is refused too.
std::string RefusedHostCopy(const HostCopyRequest& request);

// "<install>\pscp.exe" in quotes, the options with port and customer as
// given, then source and destination in quotes.
std::string PscpCommand(const std::string& installPath, const std::string& workingFolder,
                        const HostCopyRequest& request);

// Where a copy runs from, and PSCPDebug: the command shown in an input box
// before it runs.
struct HostCopyPlace {
    std::string installPath;
    std::string workingFolder;
    bool debug = false;
};

// SendFileToHost or GetFileFromHost: a missing argument or a refused value
// is told in a message box and answers false; else whether the copy
// program ended well.
bool CopyWithHost(const HostCopyRequest& request, const HostCopyPlace& place);

// Splits the command by the Windows rules and starts it (no shell; a drive
// path of the program is mapped), waits without a time limit and answers
// its exit code; -1 when it could not be started.
long RunAndWait(const std::string& command);

}  // namespace plenvo
