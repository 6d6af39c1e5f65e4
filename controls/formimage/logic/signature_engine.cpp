#include "controls/formimage/logic/signature_engine.h"

namespace plenvo {

SignatureEngine::SignatureEngine(SignatureOwner& owner, SignatureState& state)
    : state_(state),
      detection_(owner, state),
      capture_(owner, state, detection_),
      ink_(owner, state, detection_.Pad(), capture_),
      texts_(owner, state, detection_, capture_, ink_) {
    capture_.SetTexts(&texts_);
    ink_.SetTexts(&texts_);
    detection_.OnStarted([this] { capture_.QuilletInitControl(); });
}

SignatureEngine::~SignatureEngine() { detection_.ReleasePad(); }

void SignatureEngine::CreateChildren() {
    detection_.CreatePad([this](orvo::com::DispId id) { capture_.PadEvent(id); });
}

void SignatureEngine::InitSignatureState() {
    PadLink& pad = detection_.Pad();
    pad.left = pad.top = 0;
    ink_.Reset();
    texts_.Reset();
}

void SignatureEngine::Terminate() {
    if (detection_.PadStarted()) capture_.QuilletUnload();
}

void SignatureEngine::HideForSetImage() {
    capture_.ShowAll(false);
    state_.children.padVisible = false;
}

bool SignatureEngine::StartPadIfConnected() {
    if (!detection_.QuilletGetTabletConnected()) return false;
    Skip([&] { detection_.QuilletInit(); });
    return true;
}

void SignatureEngine::SetEnabled(bool enabled) {
    ink_.SetEnabled(enabled);
    capture_.ShowAll(enabled);
}

}  // namespace plenvo
