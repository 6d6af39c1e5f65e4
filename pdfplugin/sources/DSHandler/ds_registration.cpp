/*
 * Builds the handler record once and registers it with the security layer. The record is an array
 * of slots: the size and the default engine are stored as plain values, and every other filled
 * slot holds a callback the core made from one of the Cb functions. RegisterHandler fills the
 * record only when it is not yet built, then marks the handler registered whatever the layer
 * answered. UnregisterHandler destroys the default engine and the callbacks, then zeroes the
 * record so the next build starts clean. All of this state lives in file-level globals, so every
 * call shares the one record.
 */
#include "pdfplugin/sources/DSHandler/ds_registration.h"

#include <cstring>

#include "pdfplugin/sources/DSHandler/ds_callbacks.h"
#include "pdfplugin/sources/plugin_state.h"

namespace penvoss {
namespace {

PvHandlerRecord g_record{};
bool g_built = false;
bool g_registered = false;
// Holds the null atom until RegisterHandler first runs, and is reset on every call to it,
// including refused ones.
PvAtom g_handlerName = kPvNullAtom;
DSHandlerEngine* g_defaultEngine = nullptr;

// One slot to fill: its offset in the record, the function behind it, and whether this build fills
// it at all.
struct SlotProc {
    uint32_t offset;
    PvProc proc;
    bool present;
};

template <class Fn>
PvProc AsProc(Fn fn) {
    return reinterpret_cast<PvProc>(fn);
}

// A slot whose `present` is false keeps the zero left by the memset. Only the validity-atom slot
// depends on the build.
void BuildCallbacks() {
    const SlotProc slots[] = {
        {kPvSlotNewEngine, AsProc(&CbNewEngine), true},
        {kPvSlotDestroyEngine, AsProc(&CbDestroyEngine), true},
        {kPvSlotBoolProperty, AsProc(&CbBoolProperty), true},
        {kPvSlotAtomProperty, AsProc(&CbAtomProperty), true},
        {kPvSlotIntProperty, AsProc(&CbIntProperty), true},
        {kPvSlotTextProperty, AsProc(&CbTextProperty), true},
        {kPvSlotSessionAcquire, AsProc(&CbSessionAcquire), true},
        {kPvSlotSessionRelease, AsProc(&CbSessionRelease), true},
        {kPvSlotSessionReady, AsProc(&CbSessionReady), true},
        {kPvSlotPerformOperation, AsProc(&CbPerformOperation), true},
        {kPvSlotSignatureProperties, AsProc(&CbSignatureProperties), true},
        {kPvSlotAuthenticate, AsProc(&CbAuthenticate), true},
        {kPvSlotSignatureValue, AsProc(&CbSignatureValue), true},
        {kPvSlotValidate, AsProc(&CbValidate), true},
        {kPvSlotValidityText, AsProc(&CbValidityText), true},
        {kPvSlotAppearanceStream, AsProc(&CbAppearanceStream), true},
        {kPvSlotValidityAtom, AsProc(&CbValidityAtom), kHandler.validityAtomCallback},
        {kPvSlotImageXObject, AsProc(&CbImageXObject), true},
        {kPvSlotAccept3, AsProc(&CbAccept3), true},
        {kPvSlotAnswer5, AsProc(&CbAnswer5), true},
        {kPvSlotAccept2, AsProc(&CbAccept2), true},
    };
    const PluginState& state = State();
    for (const SlotProc& slot : slots) {
        if (!slot.present) continue;
        g_record.slot[PvSlotIndex(slot.offset)] =
            reinterpret_cast<uintptr_t>(state.core->NewCallback(state.extension, slot.proc));
    }
}

}  // namespace

PvAtom HandlerNameAtom() noexcept { return g_handlerName; }

DSHandlerEngine* RecordDefaultEngine() noexcept {
    return reinterpret_cast<DSHandlerEngine*>(g_record.slot[PvSlotIndex(kPvSlotDefaultEngine)]);
}

PvBool RegisterHandler() noexcept {
    const PluginState& state = State();
    g_handlerName = state.core->AtomFromString(kHandler.handlerName);
    // The name atom is made before these checks, so HandlerNameAtom has a value even when
    // registration is refused or has already been done.
    if (!state.pubSec || !state.digSig || !state.forms || g_registered) return 0;
    if (!g_built) {
        // The record is zeroed before it is filled, so every slot that BuildCallbacks skips reads
        // as zero.
        std::memset(&g_record, 0, sizeof g_record);
        g_defaultEngine = NewEngine();
        if (!g_defaultEngine) return 0;
        g_record.slot[PvSlotIndex(kPvSlotSize)] = kHandler.recordSize;
        g_record.slot[PvSlotIndex(kPvSlotDefaultEngine)] = reinterpret_cast<uintptr_t>(g_defaultEngine);
        BuildCallbacks();
        g_built = true;
    }
    // On a refusal, UnregisterHandler frees the default engine and the callbacks and clears
    // g_built, but 1 is still returned below.
    if (!state.pubSec->RegisterHandler(state.extension, &g_record)) UnregisterHandler();
    // Kept as the viewers expect: a refused registration is not tried again.
    g_registered = true;
    return 1;
}

void UnregisterHandler() noexcept {
    if (!g_built) return;
    const PluginState& state = State();
    DestroyEngine(g_defaultEngine);
    g_defaultEngine = nullptr;
    // The size and default-engine slots hold plain values, not callbacks, so they are skipped;
    // every other non-zero slot is a callback to destroy.
    for (uint32_t i = 0; i < kPvRecordSlots; ++i) {
        if (i == PvSlotIndex(kPvSlotSize) || i == PvSlotIndex(kPvSlotDefaultEngine)) continue;
        if (g_record.slot[i]) state.core->DestroyCallback(reinterpret_cast<PvCallback>(g_record.slot[i]));
    }
    std::memset(&g_record, 0, sizeof g_record);
    // Clearing g_built lets a later RegisterHandler build the record afresh, but g_registered is
    // left as it was.
    g_built = false;
}

}  // namespace penvoss
