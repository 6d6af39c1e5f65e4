// The signature handler record the security layer takes from a plug-in:
// one pointer-sized slot per 4-byte offset of the layer's published record,
// so slot i stands for offset 4 * i. Slot 0 holds the record's size in
// bytes, the default-engine slot an engine, every other filled slot a
// callback made by the Core table.
#pragma once

#include <cstddef>

#include "platform/pdfviewer/types.h"

extern "C" {

typedef struct PvEngineRec* PvEngine;

enum : uint32_t {
    kPvRecordSize = 148,
    kPvRecordSlots = kPvRecordSize / 4,
};

struct PvHandlerRecord {
    uintptr_t slot[kPvRecordSlots];
};

// Offsets of the record.
enum PvRecordOffset : uint32_t {
    kPvSlotSize = 0,
    kPvSlotDefaultEngine = 16,
    kPvSlotNewEngine = 20,
    kPvSlotDestroyEngine = 24,
    kPvSlotBoolProperty = 28,
    kPvSlotAtomProperty = 32,
    kPvSlotIntProperty = 36,
    kPvSlotTextProperty = 40,
    kPvSlotSessionAcquire = 44,
    kPvSlotSessionRelease = 48,
    kPvSlotSessionReady = 52,
    kPvSlotPerformOperation = 56,
    kPvSlotSignatureProperties = 60,
    kPvSlotAuthenticate = 64,
    kPvSlotSignatureValue = 68,
    kPvSlotValidate = 76,
    kPvSlotValidityText = 88,
    kPvSlotAppearanceStream = 92,
    kPvSlotValidityAtom = 96,
    kPvSlotImageXObject = 100,
    kPvSlotAccept3 = 108,
    kPvSlotAnswer5 = 112,
    kPvSlotAccept2 = 116,
};

constexpr size_t PvSlotIndex(uint32_t offset) { return offset / 4; }

struct PvSigPropParams;
struct PvSigValueParams;
struct PvValidateParams;
struct PvImageParams;

// The functions behind the callbacks, by offset.
typedef PvEngine (*PvNewEngineProc)(void);
typedef void (*PvDestroyEngineProc)(PvEngine engine);
typedef PvBool (*PvBoolPropertyProc)(PvEngine engine, const char* name, PvBool defaultValue);
typedef PvAtom (*PvAtomPropertyProc)(PvEngine engine, const char* name);
typedef int32_t (*PvIntPropertyProc)(PvEngine engine, const char* name, int32_t defaultValue);
typedef PvText (*PvTextPropertyProc)(PvEngine engine, const char* name, int32_t index);
typedef int32_t (*PvSessionAcquireProc)(PvEngine engine, PvDoc doc, int32_t operation, PvText operationText,
                                        void* params, PvBool uiAllowed);
typedef int32_t (*PvSessionReleaseProc)(PvEngine engine, PvDoc doc, int32_t operation);
typedef int32_t (*PvSessionReadyProc)(PvEngine engine, int32_t operation);
typedef int32_t (*PvPerformOperationProc)(PvEngine engine, int32_t operation, PvText operationText, void* params);
typedef int32_t (*PvSignaturePropertiesProc)(PvEngine engine, PvSigPropParams* params);
typedef int32_t (*PvAuthenticateProc)(PvEngine engine, PvDoc doc, void* params, PvBool uiAllowed);
typedef int32_t (*PvSignatureValueProc)(PvEngine engine, PvSigValueParams* params);
typedef int32_t (*PvValidateProc)(PvEngine engine, PvValidateParams* params);
typedef PvText (*PvValidityTextProc)(int32_t value, int32_t textType, void* further);
typedef PvAtom (*PvAppearanceStreamProc)(PvAtom atom, const char** stream, PvFixedRect* bbox);
typedef PvAtom (*PvValidityAtomProc)(PvCabinet result, int32_t type);
typedef int32_t (*PvImageXObjectProc)(PvEngine engine, PvCosObj* object, PvImageParams* params);
typedef int32_t (*PvAccept3Proc)(void* a, void* b, void* c);
typedef int32_t (*PvAnswer5Proc)(void* a, void* b, void* c, void* d, void* e);
typedef int32_t (*PvAccept2Proc)(void* a, void* b);

}  // extern "C"
