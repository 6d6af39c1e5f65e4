// The one command shape the controls pass to "pscp.exe":
//   -2 -P <port> -batch -cust <customer> <source> <destination>
// with a decimal port and customer, exactly one remote operand (host:path)
// and one local operand. Anything else is refused before any copy starts,
// so an injected option or an operand split by a stray quote never runs.
#pragma once

#include <string>
#include <vector>

namespace pscp {

struct Call {
    std::string port;
    std::string customer;
    std::string source;
    std::string destination;
    bool fetch = false;  // source remote, destination local
};

// pscp's own rule: an operand is remote when it holds a ":" that comes
// before any "/" or "\", is not its first character, and is not the second
// character of a drive-letter name such as "c:file" (unless it begins "[").
bool IsRemoteOperand(const std::string& operand);

// `args` excludes the program name. On refusal `why` says what was wrong.
bool ParseCall(const std::vector<std::string>& args, Call* call, std::string* why);

// The path part of a remote operand ("host:dir/a.rtf" -> "dir/a.rtf").
std::string RemotePath(const std::string& operand);

}  // namespace pscp
