// The screen's width for runs that open no window: one screen pixel on
// paper is the printable width divided by it.
#pragma once

namespace imbrel {

// The width in pixels of the display's first screen when a display can be
// reached, else `fallback`.
int DisplayScreenWidth(int fallback = 1280);

}  // namespace imbrel
