// The signature's texts: a pad picture saved as JPEG in Base64, the legacy
// pad text and ink, each shown again by SetSignature; clearing them.
#include "controls/formimage/logic/signature_engine.h"

namespace plenvo {

namespace {

// SetSignature recognises a saved pad picture by this prefix; QuilletSave writes it before the
// Base64 text, and QuilletLoadBase64 skips exactly its 16 characters.
constexpr char kPadPicturePrefix[] = "Base64Signature:";
// Texts starting with this take SetSignature's legacy branch; its length, 7, fixes the window
// searched for a colon.
constexpr char kLegacyPrefix[] = "WEXMOOR";

const char* Word(bool value) { return value ? "True" : "False"; }

// True for an empty text as well as one of spaces only; tabs and newlines count as content.
bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

// A ControlError from SavePadPicture leaves StrokeString and signaturePresent_ unchanged and
// raises no event; otherwise the event's handlers already see the new StrokeString, and
// ImageQuality holds the quality SavePadPicture settled on.
void SignatureEngine::QuilletSave() {
    Trace("QuilletSave");
    Trace("  >>QuilletSave set tabletstate = 0");
    pad_.PutShort(padid::kTabletState, 0);
    Trace("  >>QuilletSave get tabletstate = " + std::to_string(pad_.GetShort(padid::kTabletState)));
    const std::string text = texts_.SavePadPicture(pad_);
    ink_.SetStrokeString(kPadPicturePrefix + text);
    signaturePresent_ = true;
    Trace("  >>QuilletSave - RaiseEvent onsignaturechange");
    owner_.RaiseSignatureChange();
    Trace("  >>QuilletSave - Data = " + std::to_string(ink_.StrokeString().size()) + " bytes at " +
          texts_.ImageQuality() + " quality");
    Trace("  >>QuilletSave - Data:  " + ink_.StrokeString());
}

void SignatureEngine::SignatureDblClick() {
    if (owner_.ControlDisabled()) return;
    if (AskClear()) ClearSignature();
}

// The start of the text picks one of three paths: legacy pad text, saved pad picture, or ink
// strokes for anything else. Blank data or a ControlError on any path ends in ClearSignature.
void SignatureEngine::SetSignature(const std::string& data) {
    Trace("SetSignature - Data: " + data);
    std::string mode;
    try {
        // Read only for the trace; a pad that cannot answer leaves the mode empty instead of
        // failing the call.
        mode = std::to_string(pad_.GetShort(padid::kEncryptionMode));
    } catch (const ControlError&) {
    }
    Trace("Quillet1.EncryptionMode: " + mode);
    int errorNumber = 0;
    std::string errorText;
    bool failed = IsBlank(data);
    if (failed) {
        Trace("  >>SetSignature - blank signature!");
    } else {
        try {
            if (data.rfind(kLegacyPrefix, 0) == 0) {
                Trace("  >>SetSignature WEXMOOR - unsupported text of an old signature device, number of chars in "
                      "strData " +
                      std::to_string(data.size()));
                // Positions L + 2 to L + 15, counted from 1; the last ":" wins.
                const size_t l = sizeof(kLegacyPrefix) - 1;
                std::string sig;
                // Example: in "WEXMOOR,AB:xyz" the colon is at position 11, within 9 to 22, so sig
                // is "xyz"; with no colon in that window sig stays empty and an empty text goes to
                // the pad.
                for (size_t position = l + 2; position <= l + 15 && position <= data.size(); ++position) {
                    if (data[position - 1] == ':') {
                        sig = data.substr(position);
                        Trace("OrigWexmoorString " + std::to_string(position) + " " + sig);
                    }
                }
                // Saved through QuilletSave, so StrokeString ends up holding a pad picture text
                // with the Base64 prefix, not the legacy text.
                pad_.PutShort(padid::kSigCompressionMode, 1);
                pad_.PutShort(padid::kJustifyMode, 5);
                pad_.PutString(padid::kSignatureText, sig);
                QuilletSave();
            } else if (data.rfind(kPadPicturePrefix, 0) == 0) {
                Trace("  >>SetSignature WEXMOOR - Base64");
                currentImage_ = kImageSignatureOnPad;
                ink_.Show(false);
                // The pad is laid out and initialised before it is shown; a raise from
                // QuilletLoadBase64, which runs last, takes the failure path below.
                capture_.SetLayout(detection_.QuilletLoadDefaults(pad_));
                QuilletInit();
                signaturePresent_ = true;
                capture_.ShowPad(true);
                texts_.QuilletLoadBase64(data);
            } else {
                Trace("  >>SetSignature NOT WEXMOOR");
                ink_.Show(true);
                capture_.ShowPad(false);
                capture_.ShowStartIcon(false);
                ink_.SetCollecting(false);
                ink_.SetEnabled(false);
                ink_.DeleteStrokes();
                // tries reaches 11 without another load, so LoadStrokes runs at most ten times; if
                // none returns true the loop simply ends and the ink is re-enabled below.
                for (int tries = 0;;) {
                    Trace("  >>SetSignature Retry=" + std::to_string(tries));
                    currentImage_ = kImageSignatureRequested;
                    ++tries;
                    if (tries > 10 || ink_.LoadStrokes(data)) break;
                }
                ink_.SetEnabled(true);
                ink_.SetCollecting(true);
            }
        } catch (const ControlError& error) {
            failed = true;
            errorNumber = error.number;
            errorText = error.description;
        }
    }
    if (failed) {
        // The surface is chosen by the pad's connection before clearing, so ClearSignature takes
        // its pad-or-ink branch rather than pen tablet mode.
        currentImage_ = Connected() ? kImageSignatureOnPad : kImageSignatureRequested;
        Trace("  >>SetSignature Error! iCurrentImage=" + std::to_string(currentImage_));
        Trace("  >>SetSignature Error: " + std::to_string(errorNumber) + " " + errorText);
        ClearSignature();
        return;
    }
    auto item = [](bool visible, int32_t width, int32_t height) {
        return std::string(Word(visible)) + " " + std::to_string(width) + " " + std::to_string(height);
    };
    Trace("  >>SetSignature Quillet:" + item(capture_.PadShown(), pad_.width, pad_.height) +
          " Ink: " + item(ink_.Visible(), ink_.Surface().width, ink_.Surface().height) +
          " Pic: " + item(owner_.PictureVisible(), owner_.SizeTwips().first, owner_.SizeTwips().second));
}

// Always empties StrokeString and the picture and raises the change event; the surface shown
// afterwards depends on currentImage_ and on whether a pad is connected.
void SignatureEngine::ClearSignature() {
    Trace("ClearSignature");
    ink_.SetStrokeString({});
    texts_.ClearPicture();
    auto padTest = [this](const std::string& suffix) {
        if (Connected()) {
            Trace("  >>ClearSignature - Signature Area type - detected connected Wexmoor device" + suffix);
            currentImage_ = kImageSignatureOnPad;
            ink_.Show(false);
            capture_.ShowPad(true);
        } else {
            Trace("  >>ClearSignature - Signature Area type - did not detect connected Wexmoor device" + suffix);
            capture_.ShowPad(false);
            currentImage_ = kImageSignatureRequested;
            ink_.Show(true);
        }
    };
    // Any other value is pen tablet mode: ink is shown, its strokes are not deleted and the pad is
    // not tested.
    if (currentImage_ == kImageSignatureRequested || currentImage_ == kImageSignatureOnPad) {
        ink_.SetEnabled(false);
        ink_.DeleteStrokes();
        ink_.SetEnabled(true);
        padTest("");
    } else {
        Trace("  >>ClearSignature - Signature Area type - using Pen Tablet mode");
        currentImage_ = kImageSignatureRequested;
        ink_.Show(true);
        capture_.ShowPad(false);
    }
    // Only the pad case resets the pad and tests the connection a second time; signaturePresent_
    // is cleared only here, so in ink mode it keeps its value.
    if (currentImage_ == kImageSignatureOnPad) {
        capture_.SetStartTip("Wexmoor Digital Signature: Click here to sign using the signature pad...");
        try {
            // A failed reset is ignored so the second connection test and the change event still
            // run.
            QuilletResetControl();
        } catch (const ControlError&) {
        }
        padTest(" (2)");
        signaturePresent_ = false;
    }
    Trace("  >>ClearSignature - RaiseEvent onsignaturechange");
    owner_.RaiseSignatureChange();
}

}  // namespace plenvo
