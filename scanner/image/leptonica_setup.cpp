/*
 * Sets Leptonica's message severity to none on the first call only, even when threads race.
 */
#include "scanner/image/leptonica_setup.h"

#include <leptonica/allheaders.h>

#include <mutex>

namespace imbrel {

void EnsureLeptonicaQuiet() {
    static std::once_flag once;
    std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

}  // namespace imbrel
