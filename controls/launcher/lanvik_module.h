// The control's module object: its two classes (the control and its
// property page) and its type library.
#pragma once

#include "platform/com/server_module.h"

namespace lanvik {

orvo::com::Module& LanvikApp();

}  // namespace lanvik
