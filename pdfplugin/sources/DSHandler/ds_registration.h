// Registration of the signature handler with the viewer's security layer,
// once per process, and the record the layer calls it through.
#pragma once

#include "pdfplugin/sources/DSHandler/ds_engine.h"

namespace penvoss {

PvBool RegisterHandler() noexcept;
void UnregisterHandler() noexcept;

// The atom of the handler's name, made at registration.
PvAtom HandlerNameAtom() noexcept;
// The default engine as the record holds it (the viewer may have changed it).
DSHandlerEngine* RecordDefaultEngine() noexcept;

}  // namespace penvoss
