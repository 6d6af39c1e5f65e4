// The window module (padcontrol_wx.so): the toolkit side of the stand-ins,
// loaded by padcontrol.so only when a window is to be shown. Its two entries
// hand over objects the caller owns (deleted through their virtual
// destructors, whose code stays in the module: it is never unloaded).
#pragma once

#include "tools/padcontrol/capture_view.h"
#include "tools/padcontrol/pad_surface.h"

namespace padcontrol {

constexpr char kWindowModuleName[] = "padcontrol_wx.so";
constexpr char kMakeCaptureWindowName[] = "PadControlMakeCaptureWindow";
constexpr char kMakePadWindowName[] = "PadControlMakePadWindow";

// Null when no window can be shown (no display, not the toolkit's thread).
using MakeCaptureWindowProc = CaptureView* (*)();
using MakePadWindowProc = PadSurface* (*)(PadInput* pad);

}  // namespace padcontrol
