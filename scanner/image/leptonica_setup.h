// Leptonica reports every refused call on stderr; our callers get results
// instead, so its messages are switched off once per process.
#pragma once

namespace imbrel {

void EnsureLeptonicaQuiet();

}  // namespace imbrel
