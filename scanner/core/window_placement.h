// The main frame's saved placement: profile section "WindowPos".
#pragma once

#include <optional>

namespace imbrel {

constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

struct WindowPlacement {
    int showCmd = kShowNormal;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    int normalLeft = 0, normalTop = 0, normalRight = 0, normalBottom = 0;
    bool operator==(const WindowPlacement&) const = default;
};

// Only when "PosSaved" is not 0; missing values read as 0.
std::optional<WindowPlacement> LoadWindowPlacement();
// Writes every value and "PosSaved" = 1.
void SaveWindowPlacement(const WindowPlacement& placement);

// The show command of the start: maximised when saved so (3), else normal (5).
int StartupShowCommand(const std::optional<WindowPlacement>& placement);

}  // namespace imbrel
