/*
 * Builds Windows-style temporary file names and chooses the temporary folder from the environment.
 * GetTempFileName forms each candidate with FormName. When asked for a new number, it walks the
 * 16-bit number space from the point RandomStart gives. A name is claimed by creating its file
 * with O_EXCL, so the first process to create it owns it.
 */
#include "platform/winapi/temp_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"

namespace orvo::temp {

namespace {

std::string FormName(const std::string& folder, const std::string& prefix, uint32_t number) {
    std::string name = folder;
    if (!name.empty() && name.back() != '/' && name.back() != '\\') name += '/';
    char hex[16];
    // Only the low 16 bits are printed, in uppercase hex without leading zeros, so 0x12345 becomes
    // "2345".
    std::snprintf(hex, sizeof hex, "%X", number & 0xFFFFu);
    // The prefix is cut to three characters: folder "/tmp", prefix "scan" and number 0x1A give
    // "/tmp/sca1A.tmp".
    return name + prefix.substr(0, 3) + hex + ".tmp";
}

uint32_t RandomStart() {
    uint16_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value) {
        // When getrandom cannot give both bytes at once, pid and time seed the start instead; a
        // clash with another process is still caught by O_EXCL.
        value = static_cast<uint16_t>(getpid() ^ time(nullptr));
    }
    return value;
}

}  // namespace

std::string TempFolder() {
    for (const char* variable : {"TMP", "TEMP", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value && *value && files::IsFolder(value)) {
            std::string folder = value;
            if (folder.back() != '/') folder += '/';
            return folder;
        }
    }
    return "/tmp/";
}

uint32_t GetTempFileName(const std::string& folder, const std::string& prefix, uint32_t unique, std::string* name) {
    name->clear();
    if (unique != 0) {
        *name = FormName(folder, prefix, unique);
        return unique;
    }
    uint32_t start = RandomStart();
    for (uint32_t step = 0; step < 0x10000u; ++step) {
        uint32_t number = (start + step) & 0xFFFFu;
        // Zero is passed over because it is the failure result; a start of 0xFFFF reaches it after
        // one step and skips it.
        if (number == 0) continue;
        std::string candidate = FormName(folder, prefix, number);
        int fd = open(paths::MapWindowsPath(candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      0600);
        if (fd >= 0) {
            close(fd);
            *name = candidate;
            return number;
        }
        if (errno != EEXIST) return 0;  // no such folder, no permission: every number would fail
    }
    return 0;
}

}  // namespace orvo::temp
