/*
 * Looks up dotted IPv4 addresses with getaddrinfo, either for a given host name or for this
 * computer's own name from gethostname; any failure gives an empty string.
 */
#include "platform/winapi/net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvo::net {

std::string ResolveIPv4(const std::string& host) {
    if (host.empty()) return std::string();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::string();
    std::string text;
    for (const addrinfo* at = found; at; at = at->ai_next) {
        if (at->ai_family != AF_INET || !at->ai_addr) continue;
        char buffer[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(at->ai_addr);
        // Only the first IPv4 entry is used. The loop stops there even when inet_ntop fails, and
        // then the result stays empty.
        if (inet_ntop(AF_INET, &address->sin_addr, buffer, sizeof buffer)) text = buffer;
        break;
    }
    freeaddrinfo(found);
    return text;
}

std::string OwnIPv4Address() {
    char name[256] = {};
    // Passing one byte less than the zeroed buffer keeps a final NUL even when gethostname cuts a
    // long name.
    if (gethostname(name, sizeof name - 1) != 0) return std::string();
    return ResolveIPv4(name);
}

}  // namespace orvo::net
