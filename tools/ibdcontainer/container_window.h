// The container's window for `ibdcontainer --window`: a frame with a menu
// bar, a strip where an object active in place puts its toolbar, and a body
// where the embedded object sits. Double-clicking the object activates it
// in place: the server's in-place frame and toolbar are taken into sockets
// of this window (XEmbed) and the server's menu 4 becomes the menu bar;
// clicking beside it sends the cancel-in-place command.
#pragma once

#include <iosfwd>

#include "tools/ibdcontainer/container_script.h"

namespace ibdcontainer {

// Runs the script with the window shown; the exit code (2: no display).
int RunWindowed(std::istream& script, std::ostream& out);

}  // namespace ibdcontainer
