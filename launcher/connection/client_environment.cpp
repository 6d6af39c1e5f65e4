#include "launcher/connection/client_environment.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace client_environment {

std::string FirstIPv4Address() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::string();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return std::string();
    std::string text;
    for (addrinfo* at = found; at; at = at->ai_next) {
        if (at->ai_family != AF_INET || !at->ai_addr) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(at->ai_addr);
        const auto* b = reinterpret_cast<const unsigned char*>(&address->sin_addr.s_addr);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
        text = buffer;
        break;
    }
    ::freeaddrinfo(found);
    return text;
}

std::string FirstAdapterAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::string();
    std::string text;
    for (ifaddrs* at = list; at; at = at->ifa_next) {
        if (!at->ifa_addr || at->ifa_addr->sa_family != AF_PACKET) continue;
        if (at->ifa_flags & IFF_LOOPBACK) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(at->ifa_addr);
        if (link->sll_halen != 6) continue;
        const unsigned char* m = link->sll_addr;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X%02X%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
        text = buffer;
        break;
    }
    ::freeifaddrs(list);
    return text;
}

}  // namespace client_environment
