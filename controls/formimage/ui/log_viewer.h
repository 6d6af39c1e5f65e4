// frmLogViewer: the request's txtLogFile text in a read-only box, shown
// modally; the page waits until it is closed.
#pragma once

#include <optional>
#include <string>

#include "platform/winapi/prompts.h"

namespace plenvo {

std::optional<std::string> ShowLogViewerForm(const orvo::prompt::Request& request);

}  // namespace plenvo
