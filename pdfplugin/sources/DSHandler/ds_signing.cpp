// Signing and validation with the signature pad: the captured signature is
// sealed under the default key, re-keyed with the document's digest for the
// stored value, and validation opens the stored value under the digest of
// the document as it is now.
#include <unistd.h>

#include <cstring>

#include "pdfplugin/sources/DSHandler/ds_callbacks.h"
#include "pdfplugin/sources/DSHandler/error_report.h"
#include "pdfplugin/sources/DSHandler/hosted_controls.h"
#include "pdfplugin/sources/DSHandler/pad_key.h"
#include "pdfplugin/sources/DSHandler/pad_settings.h"
#include "pdfplugin/sources/DSHandler/pdf_text.h"
#include "pdfplugin/sources/DSHandler/signing_profile.h"
#include "pdfplugin/sources/plugin_state.h"
#include "platform/com/pad_ids.h"
#include "platform/helpers/text.h"

namespace penvoss {
namespace {

using namespace orvo::pad;

// Copies text together with its terminator into viewer memory, which must later be freed through
// the support table. Throws when that memory runs out.
char* ViewerCopy(const std::string& text) {
    auto* memory = static_cast<char*>(State().support->Malloc(text.size() + 1));
    if (!memory) throw HandlerError("out of viewer memory");
    std::memcpy(memory, text.c_str(), text.size() + 1);
    return memory;
}

// Tells the viewer a modal window runs for as long as this lives.
class ModalScope {
public:
    // BeginModal runs on construction and EndModal on destruction, so EndModal still runs if the
    // capture throws in between.
    ModalScope() { State().view->BeginModal(nullptr); }
    ~ModalScope() { State().view->EndModal(); }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// Reads the field dictionary's T entry. A null field, a missing COS table or no string value all
// give the fixed name NoFieldName.
std::string FieldName(const PvSigRecord& signature) {
    const PluginState& state = State();
    if (orvo::pdfviewer::IsNullCos(signature.field) || !state.cos) return "NoFieldName";
    const PvCosObj name = state.cos->DictGet(signature.field, state.core->AtomFromString("T"));
    int32_t length = 0;
    const char* text = state.cos->StringValue(name, &length);
    // The control layer speaks UTF-8; the file holds a PDF text string.
    return text ? PdfTextToUtf8(std::string(text, static_cast<size_t>(length))) : "NoFieldName";
}

// The older builds' engines keep no texts: these do nothing there.
template <class Texts>
void KeepPadText(Texts& texts, CQuillet& pad) {
    // The requires check tests the engine's text type at compile time. NoEngineTexts has no
    // padText member, so the assignment is dropped in those builds.
    if constexpr (requires { texts.padText; }) texts.padText = pad.PadText();
}

// Stores the capture's further text and reason only when the engine keeps texts and the signing
// profile also asks for them.
template <class Texts>
void KeepCaptureTexts(Texts& texts, CPenvossPdf& capture) {
    if constexpr (requires { texts.reason; }) {
        if constexpr (kSigning.reasonAndTexts) {
            texts.captureText = capture.FurtherText();
            texts.reason = capture.Reason();
        }
    }
}

template <class Texts>
void PutReason(Texts& texts, PvCabinet properties) {
    if constexpr (requires { texts.reason; }) {
        if constexpr (kSigning.reasonAndTexts) {
            // Each call makes a fresh viewer copy of the reason kept from the last capture.
            State().extra->CabPutString(properties, "Reason", ViewerCopy(texts.reason));
        }
    }
}

// Sets the pad's image parameters from the field size, the active view's rotation and the pad
// settings. It then copies the resulting image into viewer memory on the engine and records the
// image rectangle that CbImageXObject later uses.
bool MakeAppearanceImage(DSHandlerEngine* engine, CQuillet& pad, const PvSigRecord& signature,
                         const PadSettings& settings) {
    const PluginState& state = State();
    int rotation = 0;
    if (PvDocView view = state.view->ActiveDocView()) rotation = state.view->ViewPageRotation(view);
    // Rotation is only sent when it is non-zero; it is reset to 0 at the end of this function.
    if (rotation != 0) pad.PutShort(kImageRotation, rotation);
    pad.PutLong(kImageWidth, orvo::pdfviewer::FixedToInt(signature.width));
    pad.PutLong(kImageHeight, orvo::pdfviewer::FixedToInt(signature.height));
    pad.PutShort(kImagePenWidth, settings.pdfPenWidth);
    pad.PutShort(kJustifyMode, settings.justifyMode);
    pad.PutShort(kJustifyX, settings.justifyX);
    pad.PutShort(kJustifyY, settings.justifyY);
    pad.PutShort(kImageFormat, 2);
    const std::string image = pad.Image();

    // The previous image is freed first, so an engine holds at most one image at a time.
    FreeImage(engine);
    engine->imageBytes = state.support->Malloc(image.size());
    if (!engine->imageBytes) throw HandlerError("out of viewer memory");
    std::memcpy(engine->imageBytes, image.data(), image.size());
    engine->imageLength = static_cast<int32_t>(image.size());

    // A quarter turn swaps the sides. A field 200 wide and 50 high at rotation 90 gives a
    // rectangle 50 wide and 200 high; at 0 or 180 the sides stay as they are.
    const bool across = rotation == 90 || rotation == 270;
    engine->imageRect = {0, 0, across ? signature.height : signature.width,
                         across ? signature.width : signature.height};
    if (rotation != 0) {
        pad.PutBool(kImageSetting, false);
        pad.PutShort(kImageRotation, 0);
    }
    // Returns true on every path that gets here; failures throw instead.
    return true;
}

// Puts the captured string in under mode 0, then switches to mode 1 with the default key and reads
// it back. The engine therefore keeps the sealed form, not the captured one.
bool LoadSignature(DSHandlerEngine* engine, const std::string& signatureString, const PvSigRecord& signature) {
    auto pad = CQuillet::Create();
    if (!pad) return false;
    const PadSettings settings = ReadPadSettings();
    pad->PutShort(kEncryptionMode, 0);
    pad->PutString(kSignatureText, signatureString);
    pad->PutShort(kEncryptionMode, 1);
    pad->PutString(kKey, PadDefaultKey());
    pad->PutShort(kSigCompressionMode, settings.compressionMode);

    const std::string sealed = pad->GetString(kSignatureText);
    // The old string is freed only after the pad has produced the new one. A throw before this
    // point leaves the engine's previous signature in place.
    FreeSignatureString(engine);
    engine->signatureString = ViewerCopy(sealed);
    engine->signatureLength = static_cast<int32_t>(sealed.size());
    KeepPadText(engine->texts, *pad);
    return MakeAppearanceImage(engine, *pad, signature, settings);
}

// Answers false when the capture control cannot be made or the user does not accept the capture.
// The modal scope closes before the signature is read.
bool Capture(DSHandlerEngine* engine, const PvSigRecord& signature) {
    auto capture = CPenvossPdf::Create();
    if (!capture) return false;
    if constexpr (kSigning.passFieldName) capture->SetFieldName(FieldName(signature));
    bool accepted = false;
    {
        ModalScope modal;
        accepted = capture->RunCapture();
    }
    if (!accepted) return false;
    usleep(1000);
    const std::string signatureString = capture->Signature();
    KeepCaptureTexts(engine->texts, *capture);
    // The capture control is released before LoadSignature creates the pad control.
    capture.reset();
    return LoadSignature(engine, signatureString, signature);
}

// Only this pairing of signature and digest method is handled. Both signing callbacks answer 1 for
// any other pair without doing any work.
bool Pkcs1Sha1(int32_t signatureMethod, int32_t digestMethod) {
    return signatureMethod == kPvSigMethodPkcs1 && digestMethod == kPvDigestSha1;
}

}  // namespace

// Puts the type text and the build's certificate into the viewer's cabinets, then runs the
// capture. resultCode is 0 on a cancel or a failed capture, 2 when the pad settings ask for
// save-as, and 1 otherwise.
int32_t CbSignatureProperties(PvEngine handle, PvSigPropParams* params) noexcept {
    DSHandlerEngine* engine = ResolveEngine(handle);
    if (!engine || !params) return -1;
    return Reported(engine, -1, [&]() -> int32_t {
        const PluginState& state = State();
        if (!params->signature) throw HandlerError("no signature record");
        // Five bytes hold the four letters of "none" plus the terminator.
        char* type = static_cast<char*>(state.support->Malloc(5));
        void* certificate = state.support->Malloc(*kSigning.certificateSize);
        // If either allocation fails, the call still answers 1, with no capture run and flags and
        // resultCode left untouched.
        if (!certificate || !type) {
            // Neither is put, so neither may stay taken.
            state.support->Free(type);
            state.support->Free(certificate);
            return 1;
        }
        std::memcpy(type, "none", 5);
        state.extra->CabPutString(params->signature->cabinet, "type", type);
        std::memcpy(certificate, kSigning.certificate, *kSigning.certificateSize);
        state.extra->CabPutBinary(params->certificates, "0", certificate,
                                  static_cast<int32_t>(*kSigning.certificateSize));
        params->flags = 0;

        const bool captured = Capture(engine, *params->signature);
        params->resultCode = captured ? (ReadPadSettings().saveAs != 0 ? 2 : 1) : 0;
        // Also after a cancel: the reason of the previous capture, or none.
        PutReason(engine->texts, params->properties);
        return 1;
    });
}

// On the produce stage, the sealed string is opened under the default key, put under the document
// key, key-checked, and hex-decoded behind a four-byte header. Other stages only report the size.
// n is half the hex length: a 600-character string gives n = 300 and a 304-byte value whose header
// is 04 82 01 2C.
int32_t CbSignatureValue(PvEngine handle, PvSigValueParams* params) noexcept {
    DSHandlerEngine* engine = ResolveEngine(handle);
    if (!engine || !params) return -1;
    return Reported(engine, -1, [&]() -> int32_t {
        if (!Pkcs1Sha1(params->signatureMethod, params->digestMethod)) return 1;
        const int32_t n = engine->signatureLength / 2;
        if (params->stage == kPvStageProduceValue) {
            // The header holds the length in two bytes.
            if (n > 0xFFFF) throw HandlerError("signature too long");
            if (!params->digest) throw HandlerError("no digest");
            // Every byte of the value comes from the pad: without it there is no value.
            auto pad = CQuillet::Create();
            if (!pad) throw HandlerError("pad control unavailable");
            pad->PutString(kKey, PadDefaultKey());
            pad->PutShort(kEncryptionMode, 1);
            pad->PutShort(kSigCompressionMode, 1);
            pad->PutString(kSignatureText, std::string(engine->signatureString ? engine->signatureString : "",
                                                   static_cast<size_t>(engine->signatureLength)));
            // The engine's string is freed once it has been handed to the pad, so a later call
            // finds length 0 and answers a size of 4.
            FreeSignatureString(engine);
            pad->PutString(kKey, DocumentKey(params->digest));
            const std::string rekeyed = pad->GetString(kSignatureText);
            pad->KeyCheck();
            auto* value = static_cast<uint8_t*>(State().support->Malloc(static_cast<size_t>(n) + 4));
            if (!value) throw HandlerError("out of viewer memory");
            value[0] = 0x04;
            value[1] = 0x82;
            value[2] = static_cast<uint8_t>(n >> 8);
            value[3] = static_cast<uint8_t>(n & 0xFF);
            // If fewer than n bytes decode, the buffer is returned to the viewer before throwing,
            // so none of it stays taken.
            if (HexDecode(rekeyed, value + 4, static_cast<size_t>(n)) != static_cast<size_t>(n)) {
                State().support->Free(value);
                throw HandlerError("re-keyed signature shorter than the captured one");
            }
            params->value = value;
        }
        // Also beyond what one value holds: the viewer learns the size and can say so.
        params->valueSize = n + 4;
        return 1;
    });
}

// Validity rests on the pad's key check under the digest of the document as it is now. Only a
// passing check writes results; every other path that gets past the engine check answers 1, or
// throws when the digest is missing.
int32_t CbValidate(PvEngine handle, PvValidateParams* params) noexcept {
    DSHandlerEngine* engine = ResolveEngine(handle);
    if (!engine || !params) return -1;
    return Reported(engine, -1, [&]() -> int32_t {
        if (!Pkcs1Sha1(params->signatureMethod, params->digestMethod)) return 1;
        // A value too short for its header is no value of this handler.
        if (!params->value || params->valueSize < 4 || params->value[0] != 0x04 || params->value[1] != 0x82) return 1;
        if (!params->digest) throw HandlerError("no digest");
        auto pad = CQuillet::Create();
        if (!pad) return 1;
        pad->PutString(kKey, DocumentKey(params->digest));
        pad->PutShort(kEncryptionMode, 1);
        pad->PutShort(kSigCompressionMode, 1);
        // The four header bytes are skipped, and the rest is hex-encoded, the form in which the
        // engine keeps signature strings.
        pad->PutString(kSignatureText, orvo::text::Hex({reinterpret_cast<const char*>(params->value) + 4,
                                                        static_cast<size_t>(params->valueSize - 4)}));
        const bool valid = pad->KeyCheck() != 0;
        pad.reset();
        if (valid) {
            const PvExtraTable* extra = State().extra;
            // CbValidityAtom maps this digest of 7 to the Valid atom for type 1.
            extra->CabPutInt(params->result, "digest", 7);
            extra->CabPutInt(params->result, "trustFlags", 0xFFFF);
            extra->CabPutInt(params->result, "id", 4);
        }
        return 1;
    });
}

}  // namespace penvoss
