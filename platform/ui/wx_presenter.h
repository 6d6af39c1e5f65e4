// The wx side of the message-box seam, for programs with a window.
#pragma once

namespace orvo::msgbox {

// Installs a presenter that shows a modal wxMessageDialog with the caption,
// text, buttons and icon asked for (called from a worker thread, it runs
// the dialog on the GUI thread and waits for the answer), and an assert
// handler that writes to the debugger output instead of showing a dialog,
// so no assert blocks a run without a person in front of it. Call once
// after the wx application object exists.
void InstallWxPresenter();

}  // namespace orvo::msgbox
