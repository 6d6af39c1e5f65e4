// comhost --window: the script runs against controls placed in a real
// top-level window (a display is needed: xvfb-run in tests). Clicks are
// real pointer input through the X server; keys go to the control's
// window as the toolkit's key events (no window manager needed for focus);
// "screenshot" writes what the screen shows of the window. A prompt the
// script does not answer shows a real input box, and a message box shows
// a real one (neither in unattended runs).
#pragma once

#include <optional>
#include <string>

#include "platform/winapi/msgbox.h"

#include "tools/comhost/script_lines.h"
#include "tools/comhost/script_runner.h"

namespace comhost {

// Exit status: 0 when every line ran, 1 when one failed, 2 without a display.
int RunWindowed(ScriptRunner& runner, ScriptLines& script);

// While an attended window is up: the box shown to the person and the
// answer given there; otherwise nothing.
std::optional<orvo::msgbox::Answer> AskAtTheWindow(const std::string& caption, const std::string& text,
                                                   orvo::msgbox::Buttons buttons, orvo::msgbox::Icon icon);

}  // namespace comhost
