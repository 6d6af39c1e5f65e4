/*
 * Writes timestamped trace lines to an in-memory text and, by appending, to the log file, turning
 * a failed open, write or close into a ControlError number.
 */
#include "controls/formimage/logic/trace_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/helpers/paths.h"

namespace plenvo {

const char kDefaultLogFile[] = "C:\\temp\\plenvox.txt";

namespace {

// Missing paths and denied access get their own numbers; every other errno is reported as a device
// error.
ErrorNumber ErrorFor(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return kErrPathNotFound;
        case EACCES:
        case EPERM:
            return kErrPathFileAccess;
        default:
            return kErrDeviceIo;
    }
}

}  // namespace

std::string TraceLog::GeneralDateNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // 12-hour clock: hour 0 shows as 12 AM and 13 as 1 PM, so 00:05:09 gives "12:05:09 AM".
    int hour = local.tm_hour % 12;
    if (hour == 0) hour = 12;
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d %s", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, hour, local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
    return text;
}

bool TraceLog::WriteLog(const std::string& message, ControlError* error) {
    if (!enabled) return true;
    const std::string line = GeneralDateNow() + " - " + message;
    // The line is kept in memory before the file is tried, so it stays there even when writing to
    // the file fails.
    logText_ += line + "\r\n";
    return Reported(error, [&] {
        if (logFilePath.empty()) Raise(kErrBadFileName);
        const std::string path = orvo::paths::MapWindowsPath(logFilePath);
        // A new trace file is the user's alone; a file the page names that
        // exists already keeps the mode its owner gave it.
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) Raise(ErrorFor(errno));
        const std::string bytes = line + "\r\n";
        bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        // errno is saved before close can overwrite it, and a failed close also fails the write.
        int err = errno;
        ok = (::close(fd) == 0) && ok;
        if (!ok) Raise(ErrorFor(err));
    });
}

}  // namespace plenvo
