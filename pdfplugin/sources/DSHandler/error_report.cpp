/*
 * Resolves the engine a callback reports on and records the fixed error text on it.
 */
#include "pdfplugin/sources/DSHandler/error_report.h"

#include "pdfplugin/sources/DSHandler/ds_registration.h"
#include "pdfplugin/sources/plugin_state.h"

namespace penvoss {

DSHandlerEngine* ResolveEngine(PvEngine engine) noexcept {
    return engine ? FromHandle(engine) : RecordDefaultEngine();
}

void RecordError(DSHandlerEngine* engine) noexcept {
    if (!engine) return;
    const PvExtraTable* extra = State().extra;
    // An existing text object is overwritten in place, so repeated errors reuse one text object
    // instead of creating another.
    if (engine->lastError) {
        extra->TextSetString(engine->lastError, kErrorLiteral);
    } else {
        engine->lastError = extra->TextFromString(kErrorLiteral);
    }
}

}  // namespace penvoss
