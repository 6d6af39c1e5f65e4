/*
 * Sets and reads a flag in the plug-in's shared state; nothing here ever clears the flag once it
 * is set.
 */
#include "pdfplugin/sources/control_container.h"

#include "pdfplugin/sources/plugin_state.h"

namespace penvoss {

void EnableControlContainer() noexcept { State().controlContainerEnabled = true; }
bool ControlContainerEnabled() noexcept { return State().controlContainerEnabled; }

}  // namespace penvoss
