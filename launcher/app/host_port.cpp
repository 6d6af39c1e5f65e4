/*
 * Splits host-field text at its first colon and checks the port part, putting the first problem
 * found into problem.
 */
#include "launcher/app/host_port.h"

namespace {

constexpr int kMaxPort = 65535;

}  // namespace

HostPort SplitHostPort(const std::string& text) {
    HostPort result;
    const std::string::size_type colon = text.find(':');
    result.host = text.substr(0, colon);
    // With no colon the whole text is the host, port stays 0 and no check runs.
    if (colon == std::string::npos) return result;
    const std::string port = text.substr(colon + 1);
    if (result.host.empty()) {
        result.problem = "Enter the host's name before the port, as HOST:PORT.";
        return result;
    }
    int value = 0;
    bool digits = !port.empty() && port.size() <= 5;
    for (char c : port) {
        if (c < '0' || c > '9') digits = false;
    }
    // At most five digits pass the check above, so stoi cannot overflow, and "99999" still fails
    // the range test below.
    if (digits) value = std::stoi(port);
    if (!digits || value < 1 || value > kMaxPort) {
        result.problem = "The port after \"" + result.host + ":\" must be a number from 1 to 65535.";
        return result;
    }
    result.port = value;
    return result;
}
