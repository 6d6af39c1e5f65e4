/*
 * Saves and restores the main window's placement as integers in the profile's "WindowPos" section.
 * Load and save both walk one table, kFields, which pairs each key with a member pointer, so they
 * always use the same keys; the "PosSaved" flag says whether a placement was ever stored.
 */
#include "scanner/core/window_placement.h"

#include "scanner/core/profile.h"

namespace imbrel {

namespace {

struct Field {
    const char* name;
    int WindowPlacement::*member;
};

// A new WindowPlacement member needs a row here, or it is neither saved nor loaded.
const Field kFields[] = {
    {"showCmd", &WindowPlacement::showCmd},         {"MinPosX", &WindowPlacement::minX},
    {"MinPosY", &WindowPlacement::minY},            {"MaxPosX", &WindowPlacement::maxX},
    {"MaxPosY", &WindowPlacement::maxY},            {"NormalLeft", &WindowPlacement::normalLeft},
    {"NormalTop", &WindowPlacement::normalTop},     {"NormalRight", &WindowPlacement::normalRight},
    {"NormalBottom", &WindowPlacement::normalBottom},
};

}  // namespace

std::optional<WindowPlacement> LoadWindowPlacement() {
    if (GetProfileInt("WindowPos", "PosSaved", 0) == 0) return std::nullopt;
    WindowPlacement placement;
    for (const Field& f : kFields) placement.*f.member = GetProfileInt("WindowPos", f.name, 0);
    return placement;
}

void SaveWindowPlacement(const WindowPlacement& placement) {
    for (const Field& f : kFields) WriteProfileInt("WindowPos", f.name, placement.*f.member);
    // Set only after every value has been written.
    WriteProfileInt("WindowPos", "PosSaved", 1);
}

int StartupShowCommand(const std::optional<WindowPlacement>& placement) {
    return placement && placement->showCmd == kShowMaximized ? kShowMaximized : 5;
}

}  // namespace imbrel
