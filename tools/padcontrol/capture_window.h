// The toolkit side of the stand-ins: the capture window, and the toolkit
// made ready in a host that has none of its own.
#pragma once

#include <memory>

#include "tools/padcontrol/capture_view.h"
#include "tools/padcontrol/pad_surface.h"

namespace padcontrol {

// The host's application when it has one; otherwise the toolkit is started
// once for the process. False when no window can be shown (no display).
bool EnsureToolkit();

// The modal capture window, or nothing when EnsureToolkit fails or the
// caller is not on the toolkit's thread.
std::unique_ptr<CaptureView> MakeCaptureWindow();

// The pad's LCD window (titled "Signature pad"), or nothing without a
// toolkit or off its thread.
std::unique_ptr<PadSurface> MakePadWindow(PadInput* pad);

}  // namespace padcontrol
