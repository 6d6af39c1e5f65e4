// The property frame in a window: a modal dialog titled with the frame's
// caption, a notebook with a tab per page laid out from the page's
// description (dialog units converted with the dialog font's metrics), and
// OK, Cancel and Apply below it.
//
//   InstallFramePresenter(WxFramePresenter(mainWindow));
#pragma once

#include <wx/dialog.h>
#include <wx/font.h>

#include <functional>

#include "platform/com/property_frame.h"

namespace orvo::com {

// Runs once the frame is up, inside its modal loop: a scripted container
// drives the frame from there. A frame still open when it returns waits
// for the person at the screen.
using FrameShown = std::function<void(PropertyFrame& frame, wxDialog& window)>;

// Shows `frame` over `parent` (may be null) until a button closes it.
void ShowWxPropertyFrame(PropertyFrame& frame, wxWindow* parent, const FrameShown& whileShown = {});

// A presenter for InstallFramePresenter.
FramePresenter WxFramePresenter(wxWindow* parent, FrameShown whileShown = {});

// The base units of `font` as measured in `window`.
DialogBaseUnits MeasureDialogFont(wxWindow* window, const wxFont& font);

}  // namespace orvo::com
