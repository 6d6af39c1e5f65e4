// The toolkit's busy cursor may only be touched on the GUI thread. A worker
// asks for it here; the request is queued to the GUI thread, and without a
// GUI application (tests, tools) nothing happens.
#pragma once

namespace orvo::ui {

void PostBusyCursor(bool on);

}  // namespace orvo::ui
