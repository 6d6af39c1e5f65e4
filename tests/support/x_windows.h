// Windows of a program a test started, on the display the suite runs under.
#pragma once

#include <string>
#include <vector>

namespace orvo::test {

// The first visible window of process `pid` whose title matches `title` (an
// xdotool pattern), waited for up to `timeoutMs`; "" after that time or
// once the process has ended.
std::string FindVisibleWindow(int pid, const std::string& title, int timeoutMs = 30000);

// Runs xdotool with `args` (real input on the display); its output, "" when
// it failed (`ok` says which).
std::string Xdotool(const std::vector<std::string>& args, bool* ok = nullptr);

}  // namespace orvo::test
