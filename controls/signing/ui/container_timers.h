// The edit timer on the container's loop when it installed one, else on the
// toolkit's event loop for containers with a window system; without either
// no timer can be set (NoTimers).
#pragma once

#include <memory>

#include "controls/signing/logic/edit_engine.h"

namespace nimbrex {

std::unique_ptr<ControlTimers> MakeContainerTimers();

}  // namespace nimbrex
