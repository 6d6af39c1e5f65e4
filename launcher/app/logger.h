// kelvor's one channel for progress and diagnostics: status field 0 or 1 of
// the main window, a popup on the login form, the "--log" file and the
// debugger output. Safe from any thread; window updates are posted as
// EVT_LOG_STATUS events to the status target.
#pragma once

#include <cstdint>
#include <string>

class Logger {
public:
    static Logger& Get();

    // level 0/1: status field 0/1, anything else: none.
    void Log(const std::string& text, int level, bool toLoginForm, bool toFile, bool toDebugger);

    // The main window's event-target id; kNoEventTarget until it exists.
    void SetStatusTarget(uint32_t id);
    uint32_t GetStatusTarget() const;

    // Opens (truncating, "w+") the log file; a second call closes the first
    // file. A path that cannot be opened leaves no log file, silently. The
    // stream is only replaced or closed under the lock every writer holds,
    // so no thread ever writes to a closed stream.
    void OpenLogFile(const std::string& path);
    // Closes the log file (the options' end); a line logged at the same
    // moment is either written whole before it or dropped.
    void CloseLogFile();
    bool HasLogFile() const;

    // "%m-%d-%Y %H:%M:%S text\n" in local time.
    static std::string FormatLine(const std::string& text, long long unixTime);

private:
    Logger() = default;
};
