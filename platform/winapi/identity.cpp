/*
 * Answers the effective user's login name and the host name, each as an empty string when neither
 * source yields one.
 */
#include "platform/winapi/identity.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace orvo::identity {

std::string LoginName() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    // The buffer is a fixed 16 KiB. An entry too large for it makes getpwuid_r fail, and $USER is
    // used instead.
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
        return found->pw_name;
    }
    const char* user = std::getenv("USER");
    return user ? std::string(user) : std::string();
}

std::string ComputerName() {
    char name[HOST_NAME_MAX + 1] = {};
    // One byte is held back and the array starts zeroed, so the name stays NUL-terminated even
    // when gethostname truncates it.
    if (gethostname(name, sizeof name - 1) != 0) return std::string();
    return name;
}

}  // namespace orvo::identity
