// The display that windows go to, asked of the platform in this one place:
// whether there is one, and the width of its screen.
#pragma once

#include <optional>

namespace orvo::display {

// Whether the environment names a display (an X display or a Wayland
// socket). Without one the toolkit cannot start: a program that can do its
// work without a window checks this first.
bool Named();

// The width in pixels of the X display's first screen, when a display is
// named and can be reached; nothing otherwise. Programs that open no window
// ask it (one screen pixel on paper is the printable width divided by it).
std::optional<int> ScreenWidth();

}  // namespace orvo::display
