// The control's crash filter: installed by Init in place of the previous
// process-wide filter, it reports a fault nobody handles with its text.
#pragma once

namespace plenvo {

void InstallExceptionFilter();

}  // namespace plenvo
