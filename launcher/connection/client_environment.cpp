/*
 * Reads workstation details for the login connection. The IPv4 address comes from the platform
 * helper. The adapter address comes from walking getifaddrs for the first non-loopback link-layer
 * entry with a six-byte hardware address.
 */
#include "launcher/connection/client_environment.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdio>

#include "platform/winapi/net.h"

namespace client_environment {

std::string FirstIPv4Address() { return orvo::net::OwnIPv4Address(); }

std::string FirstAdapterAddress() {
    ifaddrs* list = nullptr;
    // When getifaddrs fails there is no list to free, so "" is returned at once.
    if (::getifaddrs(&list) != 0) return std::string();
    std::string text;
    for (ifaddrs* at = list; at; at = at->ifa_next) {
        if (!at->ifa_addr || at->ifa_addr->sa_family != AF_PACKET) continue;
        if (at->ifa_flags & IFF_LOOPBACK) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(at->ifa_addr);
        // Only six-byte hardware addresses are taken; other lengths are skipped.
        if (link->sll_halen != 6) continue;
        const unsigned char* m = link->sll_addr;
        char buffer[16];
        // Twelve hex digits plus the terminator fit in the 16-byte buffer.
        std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X%02X%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
        text = buffer;
        break;
    }
    ::freeifaddrs(list);
    return text;
}

}  // namespace client_environment
