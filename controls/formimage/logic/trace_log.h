// The control's trace: each line is the local date and time, " - " and the
// message; it is kept in memory for the viewer and appended to the log
// file, which is opened and closed for every line. A new file is created
// readable by its user only (lines may carry signature data); an existing
// one keeps its mode.
#pragma once

#include <string>

#include "controls/formimage/logic/control_error.h"

namespace plenvo {

extern const char kDefaultLogFile[];  // "C:\temp\plenvox.txt"


class TraceLog {
public:
    bool enabled = false;
    std::string logFilePath = kDefaultLogFile;

    // Appends one line while enabled. False (with the error) when the file
    // cannot be opened or written; the line stays in the text.
    bool WriteLog(const std::string& message, ControlError* error = nullptr);

    const std::string& Text() const { return logText_; }

    // The local date and time as "M/D/YYYY h:mm:ss AM".
    static std::string GeneralDateNow();

private:
    std::string logText_;
};

}  // namespace plenvo
