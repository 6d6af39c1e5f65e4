// What a login connection tells the host about the workstation.
#pragma once

#include <string>

namespace client_environment {

// The first IPv4 address of the computer's own host name, "%d.%d.%d.%d";
// "" when the name or the address cannot be found.
std::string FirstIPv4Address();

// The hardware address of the first network adapter that is not the
// loopback, "%02X" six times; "" when there is none.
std::string FirstAdapterAddress();

}  // namespace client_environment
