// The handler's answers to the viewer's property questions.
#include <string_view>

#include "pdfplugin/sources/DSHandler/ds_callbacks.h"
#include "pdfplugin/sources/DSHandler/ds_registration.h"
#include "pdfplugin/sources/DSHandler/error_report.h"
#include "pdfplugin/sources/plugin_state.h"

namespace penvoss {
namespace {

// One property whose answer is the same for every engine.
struct FixedBool {
    std::string_view name;
    PvBool value;
};

// Matched by exact name before any engine state is read. Only signFDF varies, and it follows the
// handler profile of the build.
constexpr FixedBool kFixedBools[] = {
    {"signVisible", 1},   {"signInvisible", 1},   {"signAuthor", 1},      {"docEncrypt", 0},
    {"docDecrypt", 0},    {"exportContact", 1},   {"signPKCS1", 1},       {"signPKCS7", 0},
    {"signPKCS1Digest", 0}, {"signPKCS7DetachedDigest", 0}, {"signFDF", kHandler.signFdf ? 1 : 0},
    {"signCustomAP", 1},
};

// Each call makes a new text object from the string.
PvText NewText(const char* text) { return State().extra->TextFromString(text); }

// Calls `visit(index, name)` for each appearance the security layer holds;
// stops early when it answers false.
template <class Visit>
void ForEachAppearance(Visit&& visit) {
    // With no security table, there is nothing to walk and `visit` is never called.
    const PvPubSecTable* pubSec = State().pubSec;
    if (!pubSec) return;
    PvAppearanceIter iter = pubSec->AppearancesBegin(nullptr, 1);
    int32_t index = 0;
    // Indices run from 0 in the order the layer yields names, and the walk ends at the first null
    // name.
    while (const char* name = pubSec->AppearancesNext(iter)) {
        if (!visit(index++, name)) break;
    }
    // This line is reached after both a natural end and an early break, so the iterator is ended
    // in either case.
    pubSec->AppearancesEnd(iter);
}

// Walks the whole list on every call; nothing is cached between calls.
int32_t CountAppearances() {
    int32_t count = 0;
    ForEachAppearance([&](int32_t, const char*) {
        ++count;
        return true;
    });
    return count;
}

}  // namespace

// Fixed answers take priority over engine state, and isLoggedIn and userInterface come from the
// resolved engine. An unknown name, a missing engine or a thrown exception all give back the
// caller's default.
PvBool CbBoolProperty(PvEngine handle, const char* name, PvBool defaultValue) noexcept {
    try {
        DSHandlerEngine* engine = ResolveEngine(handle);
        if (!engine || !name) return defaultValue;
        const std::string_view property(name);
        for (const FixedBool& fixed : kFixedBools) {
            if (fixed.name == property) return fixed.value;
        }
        if (property == "isLoggedIn") return engine->loggedIn;
        if (property == "userInterface") return engine->userInterface;
        return defaultValue;
    } catch (...) {
        return defaultValue;
    }
}

// Both handler names answer the one atom made in RegisterHandler. Before RegisterHandler has run,
// that atom is the null atom.
PvAtom CbAtomProperty(PvEngine, const char* name) noexcept {
    if (!name) return kPvNullAtom;
    const std::string_view property(name);
    if (property == "DigSigHandlerName" || property == "PubSecHandlerName") return HandlerNameAtom();
    return kPvNullAtom;
}

int32_t CbIntProperty(PvEngine handle, const char* name, int32_t defaultValue) noexcept {
    try {
        if (!name) return defaultValue;
        const std::string_view property(name);
        // version answers even without an engine, while appearances needs the handle to resolve:
        // with three appearances held, it answers 3.
        if (property == "version") return 1;
        if (ResolveEngine(handle) && property == "appearances") return CountAppearances();
        return defaultValue;
    } catch (...) {
        return defaultValue;
    }
}

// The handler names and uiName answer without an engine; appearances and exception need one, and
// answer null without it.
PvText CbTextProperty(PvEngine handle, const char* name, int32_t index) noexcept {
    try {
        if (!name) return nullptr;
        const std::string_view property(name);
        if (property == "PubSecHandlerName" || property == "DigSigHandlerName") return NewText(kDisplayName);
        if (property == "uiName") return NewText(kHandler.uiName);
        DSHandlerEngine* engine = ResolveEngine(handle);
        if (!engine) return nullptr;
        if (property == "appearances") {
            // A negative index names no appearance.
            if (index < 0) return nullptr;
            PvText found = nullptr;
            // Stops the walk at the wanted index. For index 2, the visitor passes over 0 and 1,
            // copies the third name and returns false. An index at or past the count leaves found
            // null.
            ForEachAppearance([&](int32_t at, const char* appearance) {
                if (at != index) return true;
                found = NewText(appearance);
                return false;
            });
            return found;
        }
        if (property == "exception") {
            const PvExtraTable* extra = State().extra;
            const bool empty = !engine->lastError || extra->TextIsEmpty(engine->lastError);
            // Only index -1 turns an empty error into the generic sentence. Any other index with
            // an empty error gets either a copy of the empty text or a new empty text.
            if (empty && index == -1) return NewText("A parameter had an incorrect value. ");
            // The viewer owns what it is answered: a copy, never the engine's own text.
            return engine->lastError ? extra->TextDup(engine->lastError) : NewText("");
        }
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace penvoss
