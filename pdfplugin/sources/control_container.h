// The container in which the plug-in hosts outside controls.
#pragma once

namespace penvoss {

void EnableControlContainer() noexcept;
bool ControlContainerEnabled() noexcept;

}  // namespace penvoss
