// The debugger output: developer notes. ORVO_DEBUG_OUTPUT names a file to
// append to, or "stderr"; unset, the text is dropped. Safe from any thread;
// each call is written in one piece.
#pragma once

#include <string>

namespace orvo::debug {

void Output(const std::string& text);

}  // namespace orvo::debug
