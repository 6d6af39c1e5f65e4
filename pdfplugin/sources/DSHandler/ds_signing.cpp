// Signing and validation with the signature pad.
#include "pdfplugin/sources/DSHandler/ds_callbacks.h"
#include "pdfplugin/sources/DSHandler/error_report.h"

namespace penvoss {

int32_t CbSignatureProperties(PvEngine handle, PvSigPropParams* params) noexcept {
    DSHandlerEngine* engine = ResolveEngine(handle);
    if (!engine || !params) return -1;
    return Reported(engine, -1, [&] { return 1; });
}

int32_t CbSignatureValue(PvEngine handle, PvSigValueParams* params) noexcept {
    DSHandlerEngine* engine = ResolveEngine(handle);
    if (!engine || !params) return -1;
    return Reported(engine, -1, [&] { return 1; });
}

int32_t CbValidate(PvEngine handle, PvValidateParams* params) noexcept {
    DSHandlerEngine* engine = ResolveEngine(handle);
    if (!engine || !params) return -1;
    return Reported(engine, -1, [&] { return 1; });
}

}  // namespace penvoss
