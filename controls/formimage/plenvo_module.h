// The module object of the form image control: its two classes (the
// control and the public registry class) and its type library.
#pragma once

#include "platform/com/server_module.h"

namespace plenvo {

orvo::com::Module& PlenvoApp();

}  // namespace plenvo
