// Engines, sessions, operations and authentication.
#include "pdfplugin/sources/DSHandler/ds_callbacks.h"
#include "pdfplugin/sources/DSHandler/error_report.h"

namespace penvoss {
namespace {

// Returned by most of the int-returning callbacks when the handle resolves to no engine;
// CbPerformOperation uses -2 instead.
constexpr int32_t kNoEngine = -1;

// Operations for which CbSessionAcquire requires a logged-in engine. CbSessionReady keeps its own
// list, which also includes 2.
bool NeedsLogin(int32_t operation) {
    switch (operation) {
        case 1: case 3: case 5: case 7: case 9: case 11: case 12: return true;
        default: return false;
    }
}

}  // namespace

PvEngine CbNewEngine() noexcept { return ToHandle(NewEngine()); }

void CbDestroyEngine(PvEngine engine) noexcept { DestroyEngine(FromHandle(engine)); }

// An operation outside 0 to maxOperation, or operation 8, gets 0. For a login operation, for
// example 3: an engine already logged in gets 1; with UI allowed, the engine is logged in and gets
// 1; without UI, a HandlerError is thrown into Reported.
int32_t CbSessionAcquire(PvEngine handle, PvDoc, int32_t operation, PvText, void*, PvBool uiAllowed) noexcept {
    DSHandlerEngine* engine = ResolveEngine(handle);
    if (!engine) return kNoEngine;
    return Reported(engine, -1, [&]() -> int32_t {
        if (operation < 0 || operation > kHandler.maxOperation) return 0;
        if (NeedsLogin(operation)) {
            if (engine->loggedIn) return 1;
            if (!uiAllowed) throw HandlerError("No user logged in to VezEdoz!");
            engine->loggedIn = 1;
            return 1;
        }
        return operation == 8 ? 0 : 1;
    });
}

int32_t CbSessionRelease(PvEngine handle, PvDoc, int32_t) noexcept {
    DSHandlerEngine* engine = ResolveEngine(handle);
    if (!engine) return kNoEngine;
    return Reported(engine, -1, [] { return 1; });
}

// Unlike acquire, this never logs in; it only reports the current state. Operations outside both
// lists, negatives included, answer 0.
int32_t CbSessionReady(PvEngine handle, int32_t operation) noexcept {
    DSHandlerEngine* engine = ResolveEngine(handle);
    if (!engine) return kNoEngine;
    return Reported(engine, -1, [&]() -> int32_t {
        switch (operation) {
            case 0: case 4: case 5: case 6: case 10: case 13: case 14: return 1;
            case 1: case 2: case 3: case 7: case 9: case 11: case 12: return engine->loggedIn ? 1 : 0;
            default: return 0;
        }
    });
}

// Does no work: any operation answers 0 once the engine resolves.
int32_t CbPerformOperation(PvEngine handle, int32_t, PvText, void*) noexcept {
    DSHandlerEngine* engine = ResolveEngine(handle);
    if (!engine) return -2;
    return Reported(engine, -2, [] { return 0; });
}

// Without UI this answers 0 and leaves loggedIn unchanged; with UI, login always succeeds.
int32_t CbAuthenticate(PvEngine handle, PvDoc, void*, PvBool uiAllowed) noexcept {
    DSHandlerEngine* engine = ResolveEngine(handle);
    if (!engine) return kNoEngine;
    return Reported(engine, -1, [&]() -> int32_t {
        // The signer's act is the pad capture; there is no credential to check.
        if (!uiAllowed) return 0;
        engine->loggedIn = 1;
        return 1;
    });
}

// Each of the three answers only from whether the pointers it checks are null.
int32_t CbAccept3(void*, void*, void* c) noexcept { return c ? 1 : -1; }

int32_t CbAnswer5(void* a, void*, void* c, void* d, void*) noexcept { return a && c && d ? 0 : -1; }

int32_t CbAccept2(void* a, void*) noexcept { return a ? 1 : -1; }

}  // namespace penvoss
