// Command ids of the scanning program's menus and posted commands.
#pragma once

namespace imbrel {

constexpr int kIdInitialScan = 103;   // posted once at start-up
constexpr int kIdScan = 32773;        // File "Sca&n"
constexpr int kIdSelectSource = 32774;  // File "Se&lect source"

}  // namespace imbrel
