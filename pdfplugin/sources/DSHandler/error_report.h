// The error report shared by the handler's callbacks: whatever their work
// raises is caught at the callback's edge and recorded on the engine as a
// fixed text the viewer can read back through the "exception" property.
#pragma once

#include <stdexcept>

#include "pdfplugin/sources/DSHandler/ds_engine.h"

namespace penvoss {

// The recorded text. The line number was never filled in.
inline constexpr char kErrorLiteral[] = "Error at File: ..\\sources\\DSHandler , Line: __LINE__";

// What the handler raises inside a callback.
class HandlerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The engine the viewer passed, else the record's default engine; null when
// there is neither.
DSHandlerEngine* ResolveEngine(PvEngine engine) noexcept;

void RecordError(DSHandlerEngine* engine) noexcept;

// Runs the work of a reporting callback: an exception is recorded on the
// engine and answered with `failure`.
template <class Work>
int32_t Reported(DSHandlerEngine* engine, int32_t failure, Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        RecordError(engine);
        return failure;
    }
}

}  // namespace penvoss
