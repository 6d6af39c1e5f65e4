// The control module: the signing control's class and its property page.
#pragma once

#include "platform/com/server_module.h"

namespace nimbrex {

orvo::com::Module& NimbrexApp();

}  // namespace nimbrex
