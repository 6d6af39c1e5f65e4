// Host address lookups of the system's resolver.
#pragma once

#include <string>

namespace orvo::net {

// The first IPv4 address of a host name, dotted ("10.0.0.5"); "" when the
// name is empty or cannot be resolved.
std::string ResolveIPv4(const std::string& host);

// The same for the computer's own host name.
std::string OwnIPv4Address();

}  // namespace orvo::net
