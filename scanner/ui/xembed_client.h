// This process's side of XEmbed: top-level windows that a container's
// socket takes in, and the toolkit's loop turning while the document
// server waits for its container.
#pragma once

#include <cstdint>

class wxWindow;

namespace imbrel {

// The X window behind top-level `window`, marked as an XEmbed client that
// is mapped once embedded; 0 when the toolkit does not run on X.
uint32_t EmbeddableWindow(wxWindow* window);

// Runs the toolkit's loop until `fd` has data or has closed.
void TurnLoopUntilReadable(int fd);

// Keys typed while `from` has the keyboard go to `to`'s focused window
// (the toolbar takes no keys of its own; the view does).
void ForwardKeys(wxWindow* from, wxWindow* to);

// Sends what the windows asked of the X server now.
void FlushDisplay();

}  // namespace imbrel
