// The functions behind the handler record's callbacks. Each is called from
// C and lets no exception out.
#pragma once

#include "platform/pdfviewer/handler_record.h"
#include "platform/pdfviewer/params.h"

namespace penvoss {

// The handle returned is the engine pointer itself, so it is null when NewEngine fails.
PvEngine CbNewEngine() noexcept;
void CbDestroyEngine(PvEngine engine) noexcept;
// The four property callbacks answer the caller's default, or null, rather than fail when the name
// is null or no engine resolves.
PvBool CbBoolProperty(PvEngine engine, const char* name, PvBool defaultValue) noexcept;
PvAtom CbAtomProperty(PvEngine engine, const char* name) noexcept;
int32_t CbIntProperty(PvEngine engine, const char* name, int32_t defaultValue) noexcept;
PvText CbTextProperty(PvEngine engine, const char* name, int32_t index) noexcept;
// Answers 1 when the operation may go on and 0 when it may not. -1 is returned when no engine
// resolves, and it is also the failure value handed to Reported.
int32_t CbSessionAcquire(PvEngine engine, PvDoc doc, int32_t operation, PvText operationText, void* params,
                         PvBool uiAllowed) noexcept;
int32_t CbSessionRelease(PvEngine engine, PvDoc doc, int32_t operation) noexcept;
int32_t CbSessionReady(PvEngine engine, int32_t operation) noexcept;
// Uses -2, not -1, both for a missing engine and as its failure value.
int32_t CbPerformOperation(PvEngine engine, int32_t operation, PvText operationText, void* params) noexcept;
int32_t CbSignatureProperties(PvEngine engine, PvSigPropParams* params) noexcept;
int32_t CbAuthenticate(PvEngine engine, PvDoc doc, void* params, PvBool uiAllowed) noexcept;
// Writes the stored value only on the produce stage, but reports its size on every stage.
int32_t CbSignatureValue(PvEngine engine, PvSigValueParams* params) noexcept;
int32_t CbValidate(PvEngine engine, PvValidateParams* params) noexcept;
// These three take no engine, so their answers depend only on their arguments and the process
// state.
PvText CbValidityText(int32_t value, int32_t textType, void* further) noexcept;
PvAtom CbAppearanceStream(PvAtom atom, const char** stream, PvFixedRect* bbox) noexcept;
PvAtom CbValidityAtom(PvCabinet result, int32_t type) noexcept;
int32_t CbImageXObject(PvEngine engine, PvCosObj* object, PvImageParams* params) noexcept;
// These three only check whether certain pointers are null. A success answers 1, except CbAnswer5,
// which answers 0; -1 means a needed pointer was null.
int32_t CbAccept3(void* a, void* b, void* c) noexcept;
int32_t CbAnswer5(void* a, void* b, void* c, void* d, void* e) noexcept;
int32_t CbAccept2(void* a, void* b) noexcept;

}  // namespace penvoss
