// frmWexmoorRegistry, the pad selection dialog, as a toolkit dialog: its
// rules are PadModelForm's. Modal and owned by nobody; it opens with the
// request's fields and answers them ("optEnable=1|0", "txtModel=...") once
// Accept has what it needs, nothing on Cancel.
#pragma once

#include <optional>
#include <string>

#include "platform/winapi/prompts.h"

namespace plenvo {

std::optional<std::string> ShowPadModelForm(const orvo::prompt::Request& request);

}  // namespace plenvo
