/*
 * Checks the argument vector given to the copy program against one fixed shape and fills a Call
 * from it. It also sorts operands into remote and local, which main reuses through RemotePath.
 * ParseCall checks, in order, the argument count, the fixed option words, the port, the customer,
 * the characters of each operand, and that exactly one operand is remote and names a file. It
 * stops at the first failure and writes `why`, and it writes the Call only after every check has
 * passed.
 */
#include "tools/pscp/pscp_call.h"

#include <cstdlib>

namespace pscp {

namespace {

// Accepts 1 to 10 digits after an optional leading "-" when a sign is allowed: "-12" passes, while
// "-", "" and "12345678901" fail.
bool IsDecimal(const std::string& text, bool allowSign) {
    size_t i = 0;
    if (allowSign && !text.empty() && text[0] == '-') i = 1;
    if (i >= text.size() || text.size() - i > 10) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

bool HasControlCharacter(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// A leading "-" is refused so that pscp cannot read the operand as one of its options.
bool CheckOperand(const std::string& operand, const char* which, std::string* why) {
    if (operand.empty()) {
        *why = std::string("empty ") + which;
        return false;
    }
    if (operand[0] == '-') {
        *why = std::string(which) + " begins with \"-\": " + operand;
        return false;
    }
    if (HasControlCharacter(operand)) {
        *why = std::string(which) + " holds a control character";
        return false;
    }
    return true;
}

}  // namespace

// Traces: "host:dir/a" stops at ":" and is remote; "dir/x:y" stops at "/" and is local; "c:file"
// is local; "[::1]:f" skips the drive-letter test and is remote.
bool IsRemoteOperand(const std::string& operand) {
    if (operand.empty() || operand[0] == ':') return false;
    if (operand[0] != '[' && operand.size() > 1 && operand[1] == ':') return false;
    const size_t stop = operand.find_first_of(":/\\");
    return stop != std::string::npos && operand[stop] == ':';
}

// Everything after the first ":"; "host:" gives "", which ParseCall refuses.
std::string RemotePath(const std::string& operand) {
    if (!IsRemoteOperand(operand)) return operand;
    return operand.substr(operand.find(':') + 1);
}

bool ParseCall(const std::vector<std::string>& args, Call* call, std::string* why) {
    if (args.size() != 8) {
        *why = "expected 8 arguments, got " + std::to_string(args.size());
        return false;
    }
    if (args[0] != "-2" || args[1] != "-P" || args[3] != "-batch" || args[4] != "-cust") {
        *why = "arguments are not -2 -P <port> -batch -cust <customer> <source> <destination>";
        return false;
    }
    if (!IsDecimal(args[2], false)) {
        *why = "port is not a decimal number: \"" + args[2] + "\"";
        return false;
    }
    // Safe to convert here because only digits remain; "0" and "70000" fail the range test.
    const long port = std::strtol(args[2].c_str(), nullptr, 10);
    if (port < 1 || port > 65535) {
        *why = "port out of range: " + args[2];
        return false;
    }
    if (!IsDecimal(args[5], true)) {
        *why = "customer is not a decimal number: \"" + args[5] + "\"";
        return false;
    }
    if (!CheckOperand(args[6], "source", why) || !CheckOperand(args[7], "destination", why)) return false;
    const bool sourceRemote = IsRemoteOperand(args[6]);
    const bool destinationRemote = IsRemoteOperand(args[7]);
    // A local-to-local or remote-to-remote pair has no direction, so exactly one remote operand is
    // required.
    if (sourceRemote == destinationRemote) {
        *why = sourceRemote ? "both operands are remote" : "neither operand is remote (host:path)";
        return false;
    }
    const std::string& remote = sourceRemote ? args[6] : args[7];
    if (RemotePath(remote).empty()) {
        *why = "remote operand names no file: " + remote;
        return false;
    }
    // Reached only after all checks, so a refused call leaves the caller's Call unchanged.
    call->port = args[2];
    call->customer = args[5];
    call->source = args[6];
    call->destination = args[7];
    call->fetch = sourceRemote;
    return true;
}

}  // namespace pscp
