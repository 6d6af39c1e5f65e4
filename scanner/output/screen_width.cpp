/*
 * Reads the X default screen's width over a connection opened and closed per call; unset DISPLAY,
 * failed connection or non-positive width give the fallback.
 */
#include "scanner/output/screen_width.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace imbrel {

int DisplayScreenWidth(int fallback) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return fallback;
    Display* display = XOpenDisplay(name);
    if (!display) return fallback;
    const int width = DisplayWidth(display, DefaultScreen(display));
    XCloseDisplay(display);
    return width > 0 ? width : fallback;
}

}  // namespace imbrel
