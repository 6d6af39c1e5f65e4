// The shell's "open" verb: a file is handed to the desktop's program for its
// type. Here that is xdg-open, started with the path as its one argument
// (never through a shell). ORVO_OPEN_PROGRAM names a program to start in its
// place, with the same argument (tests put a recording program there).
#pragma once

#include <string>

namespace orvo::shell {

// Starts the opener and returns at once; false when it could not be
// started. The opener is reaped when it ends.
bool OpenDocument(const std::string& path);

}  // namespace orvo::shell
