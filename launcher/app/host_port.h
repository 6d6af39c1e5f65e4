// The host field of the login form, which takes "HOST" or "HOST:PORT" as the
// command line's --host does.
#pragma once

#include <string>

struct HostPort {
    std::string host;
    int port = 0;          // 0: none given
    std::string problem;   // why the text cannot be used ("" when it can)
};

// Splits at the first colon. A port must be a decimal number from 1 to
// 65535 and a host must stand before it; anything else names the problem.
HostPort SplitHostPort(const std::string& text);
