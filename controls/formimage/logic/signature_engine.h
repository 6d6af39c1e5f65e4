// The control's signature area as one engine of four pieces, each with its
// own job: the pad link and detection, the capture with its LCD layout and
// icons, the ink surface, and the signature texts. The control owns the
// engine, the state it shares with it and the services it answers.
#pragma once

#include <cstdint>

#include "controls/formimage/logic/ink_area.h"
#include "controls/formimage/logic/pad_capture.h"
#include "controls/formimage/logic/pad_detection.h"
#include "controls/formimage/logic/signature_state.h"
#include "controls/formimage/logic/signature_texts.h"

namespace plenvo {

class SignatureEngine {
public:
    SignatureEngine(SignatureOwner& owner, SignatureState& state);
    ~SignatureEngine();
    SignatureEngine(const SignatureEngine&) = delete;
    SignatureEngine& operator=(const SignatureEngine&) = delete;

    // Quillet1 and InkPicture1 are made with the control.
    void CreateChildren();

    // The pieces of the control's Init, its terminate event and SetImage.
    void InitPadReset() { detection_.Reset(); }
    void InitPadLogging() { detection_.QuietPadLogging(); }
    void InitSignatureState();
    void Terminate();
    // SetImage with 999: true when a pad was started.
    bool StartPadIfConnected();
    void HideForSetImage();
    // Disable and Enable.
    void SetEnabled(bool enabled);

    PadDetection& Detection() { return detection_; }
    PadCapture& Capture() { return capture_; }
    InkArea& Ink() { return ink_; }
    SignatureTexts& Texts() { return texts_; }
    const PadCapture& Capture() const { return capture_; }
    const InkArea& Ink() const { return ink_; }
    const SignatureTexts& Texts() const { return texts_; }

private:
    SignatureState& state_;
    PadDetection detection_;
    PadCapture capture_;
    InkArea ink_;
    SignatureTexts texts_;
};

}  // namespace plenvo
