// The wx side of the prompt seam (platform/winapi/prompts.h): an input box, a
// single-choice list, the colour dialog, and a form of labelled text
// fields, each modal; or the toolkit form a deliverable supplied for the
// request's named dialog.
#pragma once

#include <optional>
#include <string>

#include "platform/winapi/prompts.h"

namespace orvo::prompt {

// Installs ShowWx as the prompt presenter. Unattended runs (see Unattended)
// still show nothing: a prompt the script does not answer counts as
// cancelled there, as it does without a display. Call once after the wx
// application object exists.
void InstallWxPresenter();

// True when ORVO_PROMPT_ANSWERS, ORVO_PROMPT_LOG, ORVO_MSGBOX_LOG or
// ORVO_MSGBOX_ANSWERS is set: the run answers for itself, nobody is in
// front of the screen.
bool Unattended();

// Shows the dialog the request asks for; from a worker thread it runs on
// the GUI thread and waits. nullopt when cancelled or without a wx application.
std::optional<std::string> ShowWx(const Request& request);

}  // namespace orvo::prompt
