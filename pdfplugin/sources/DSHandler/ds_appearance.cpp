// The layers the viewer draws a signature field from: validity atoms and
// texts, mark streams and the image of the handwritten signature.
#include <string_view>

#include "pdfplugin/sources/DSHandler/appearance_marks.h"
#include "pdfplugin/sources/DSHandler/ds_callbacks.h"
#include "pdfplugin/sources/DSHandler/error_report.h"
#include "pdfplugin/sources/plugin_state.h"

namespace penvoss {
namespace {

// The checks in CbAppearanceStream compare atoms made here with the atom the viewer passes in, so
// the same string must yield the same atom on every call.
PvAtom Atom(const char* text) noexcept { return State().core->AtomFromString(text); }

}  // namespace

// Answers by text type alone, ignoring the value and the further pointer: type 8 gets the validity
// sentence, 9 and 10 the short name, and any other type null.
PvText CbValidityText(int32_t, int32_t textType, void*) noexcept {
    const PvExtraTable* extra = State().extra;
    switch (textType) {
        case 8: return extra->TextFromString("The PenvossPlus Signature is Valid.");
        case 9: case 10: return extra->TextFromString("PenvossPlus Signature");
        default: return nullptr;
    }
}

// Maps the `digest` integer a validation left in the result cabinet to an atom; with no cabinet,
// digest counts as 0. For type 1, digest 0 to 2 gives Unknown, 4, 5 and 7 give Valid, and anything
// else the null atom. For type 3, only 3 or 6 give Invalid. For example, CbValidate stores 7, so
// type 1 answers Valid.
PvAtom CbValidityAtom(PvCabinet result, int32_t type) noexcept {
    const PvExtraTable* extra = State().extra;
    const int32_t digest = result ? extra->CabGetInt(result, "digest", 0) : 0;
    if (type == 1) {
        switch (digest) {
            case 0: case 1: case 2: return Atom("VezEdoz Signature Unknown");
            case 4: case 5: case 7: return Atom("VezEdoz Signature Valid");
            default: return kPvNullAtom;
        }
    }
    if (type == 3) return digest == 3 || digest == 6 ? Atom("VezEdoz Signature Invalid") : kPvNullAtom;
    // Other types hand the type back, as the viewers have always seen it.
    return static_cast<PvAtom>(type);
}

// Both outputs are cleared first. An atom that no branch matches therefore leaves a null stream
// and an empty box, yet the Invalid atom is still returned at the end.
PvAtom CbAppearanceStream(PvAtom atom, const char** stream, PvFixedRect* bbox) noexcept {
    if (stream) *stream = nullptr;
    if (bbox) *bbox = PvFixedRect{0, 0, 0, 0};
    auto answer = [&](const char* text, const PvFixedRect& box) {
        if (stream) *stream = text;
        if (bbox) *bbox = box;
    };
    // Which branch exists is fixed at compile time by the build's row in kAppearanceProfiles.
    // Builds with validity marks match the three validity atoms; the build with the logo answers
    // only the null atom.
    if constexpr (kAppearance.validityMarks) {
        const PvAtom valid = Atom("VezEdoz Signature Valid");
        const PvAtom unknown = Atom("VezEdoz Signature Unknown");
        const PvAtom invalid = Atom("VezEdoz Signature Invalid");
        if (atom == valid) {
            answer(kValidMark, kValidBox);
            return valid;
        }
        if (atom == unknown) {
            answer(kUnknownMark, kSquareBox);
            return unknown;
        }
        if (atom == invalid) {
            answer(kInvalidMark, kSquareBox);
            return invalid;
        }
    }
    // Even when the logo is answered, the function falls through and returns the Invalid atom, not
    // the null atom.
    if constexpr (kAppearance.logoForNullAtom) {
        if (atom == kPvNullAtom) answer(kLogoMark, kSquareBox);
    }
    return Atom("VezEdoz Signature Invalid");
}

// Makes the image object from the bytes and rectangle that MakeAppearanceImage left on the engine.
// A missing engine, params or object gives -1 without calling Reported; otherwise the work runs
// inside Reported with -1 as the failure value, and 1 is returned once the object is written.
int32_t CbImageXObject(PvEngine handle, PvCosObj* object, PvImageParams* params) noexcept {
    DSHandlerEngine* engine = ResolveEngine(handle);
    if (!engine || !params || !object) return -1;
    return Reported(engine, -1, [&]() -> int32_t {
        const PluginState& state = State();
        if (!state.model || !state.digSig) throw HandlerError("tables missing");
        const PvCosDoc cosDoc = state.model->DocGetCosDoc(params->doc);
        *object = state.digSig->ImageXObject(cosDoc, engine->imageBytes, engine->imageLength, &engine->imageRect,
                                             &engine->imageRect);
        return 1;
    });
}

}  // namespace penvoss
