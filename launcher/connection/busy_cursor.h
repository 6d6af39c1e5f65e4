// The toolkit's busy cursor may only be touched on the GUI thread. A worker
// asks for it here; the request is queued to the GUI thread, and without a
// GUI application (tests, tools) nothing happens.
#pragma once

void PostBusyCursor(bool on);
