// The window module's entries (see window_module.h).
#include "tools/padcontrol/capture_window.h"
#include "tools/padcontrol/window_module.h"

extern "C" {

// Exported with C linkage and default visibility so dlsym finds it by kMakeCaptureWindowName;
// release hands ownership to the caller.
__attribute__((visibility("default"))) padcontrol::CaptureView* PadControlMakeCaptureWindow() {
    return padcontrol::MakeCaptureWindow().release();
}

// Same for the pad window; a null result passes through as null.
__attribute__((visibility("default"))) padcontrol::PadSurface* PadControlMakePadWindow(padcontrol::PadInput* pad) {
    return padcontrol::MakePadWindow(pad).release();
}

}  // extern "C"
