// The windows come from a module of their own, loaded the first time one is
// needed: a host that only validates, or whose pad answers from a script,
// never loads the toolkit and its libraries.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/winapi/display.h"
#include "tools/padcontrol/capture_window.h"
#include "tools/padcontrol/window_module.h"

namespace padcontrol {
namespace {

struct WindowModule {
    MakeCaptureWindowProc makeCapture = nullptr;
    MakePadWindowProc makePad = nullptr;
};

// The module beside this one; kept for the process once loaded, since the
// toolkit it starts stays (no entry of it is found: no window is shown).
const WindowModule& Windows() {
    static const WindowModule module = [] {
        WindowModule found;
        Dl_info self{};
        if (!dladdr(reinterpret_cast<void*>(&Windows), &self) || !self.dli_fname) return found;
        std::string path = self.dli_fname;
        const size_t slash = path.rfind('/');
        path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kWindowModuleName;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            std::fprintf(stderr, "padcontrol: no window can be shown: %s\n", dlerror());
            return found;
        }
        found.makeCapture = reinterpret_cast<MakeCaptureWindowProc>(dlsym(handle, kMakeCaptureWindowName));
        found.makePad = reinterpret_cast<MakePadWindowProc>(dlsym(handle, kMakePadWindowName));
        return found;
    }();
    return module;
}

}  // namespace

std::unique_ptr<CaptureView> MakeCaptureWindow() {
    // The host's person sees why the capture ends at once, not a bare cancel.
    if (!orvo::display::Named()) {
        std::fprintf(stderr,
                     "padcontrol: there is no display to show the capture window (neither DISPLAY nor "
                     "WAYLAND_DISPLAY is set); ORVO_PAD_SCRIPT answers the capture without one\n");
        return nullptr;
    }
    const WindowModule& windows = Windows();
    return std::unique_ptr<CaptureView>(windows.makeCapture ? windows.makeCapture() : nullptr);
}

std::unique_ptr<PadSurface> MakePadWindow(PadInput* pad) {
    const WindowModule& windows = Windows();
    return std::unique_ptr<PadSurface>(windows.makePad ? windows.makePad(pad) : nullptr);
}

}  // namespace padcontrol
