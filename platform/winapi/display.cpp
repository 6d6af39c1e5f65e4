#include "platform/winapi/display.h"

#include <dlfcn.h>

#include <cstdlib>

namespace orvo::display {

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool Named() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

std::optional<int> ScreenWidth() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return std::nullopt;
    // The X library is loaded only by the runs that ask: the others (and
    // every program without a window) never need it. It stays loaded.
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return std::nullopt;
    using OpenDisplay = void* (*)(const char*);
    using DefaultScreen = int (*)(void*);
    using DisplayWidth = int (*)(void*, int);
    using CloseDisplay = int (*)(void*);
    auto open = reinterpret_cast<OpenDisplay>(::dlsym(x11, "XOpenDisplay"));
    auto screen = reinterpret_cast<DefaultScreen>(::dlsym(x11, "XDefaultScreen"));
    auto width = reinterpret_cast<DisplayWidth>(::dlsym(x11, "XDisplayWidth"));
    auto close = reinterpret_cast<CloseDisplay>(::dlsym(x11, "XCloseDisplay"));
    if (!open || !screen || !width || !close) return std::nullopt;
    void* display = open(name);
    if (!display) return std::nullopt;
    const int pixels = width(display, screen(display));
    close(display);
    if (pixels <= 0) return std::nullopt;
    return pixels;
}

}  // namespace orvo::display
