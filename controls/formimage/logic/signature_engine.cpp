#include "controls/formimage/logic/signature_engine.h"

#include "controls/formimage/logic/control_error.h"
#include "controls/formimage/logic/script_text.h"
#include "platform/com/member_table.h"

namespace plenvo {

using orvo::com::Invocation;
using orvo::com::kOk;
using orvo::com::Variant;

SignatureEngine::SignatureEngine(SignatureOwner& owner)
    : detection_(owner),
      capture_(owner, detection_),
      ink_(owner, detection_.Pad(), capture_),
      texts_(owner, detection_, capture_, ink_) {
    capture_.SetTexts(&texts_);
    ink_.SetTexts(&texts_);
    PadStartHooks hooks;
    hooks.starting = [this] { texts_.ForgetPadSignature(); };
    hooks.layout = [this](const PadLayout& layout) { capture_.SetLayout(layout); };
    hooks.started = [this] { capture_.QuilletInitControl(); };
    detection_.SetHooks(std::move(hooks));
}

SignatureEngine::~SignatureEngine() { detection_.ReleasePad(); }

void SignatureEngine::CreateChildren() {
    detection_.CreatePad([this](orvo::com::DispId id) { capture_.PadEvent(id); });
}

void SignatureEngine::AddMembers(orvo::com::MemberTableBuilder& m) {
    capture_.AddLayoutFields(m);
    ink_.AddFields(m);
    m.Method("CreateStrokeString", [this](Invocation& call) {
        return PageCall(call, [this] { ink_.CreateStrokeString(); });
    });
    m.Method("LoadInkData", [this](Invocation& call) {
        return PageCall(call, [this, &call] { ink_.LoadInkData(call.Arg(0).bstr()); });
    });
    m.Method("SetInkSize", [this](Invocation& call) {
        return PageCall(call, [this, &call] { ink_.SetInkSize(call.Arg(0).i4(), call.Arg(1).i4()); });
    });
    m.Method("ClearSignature", [this](Invocation&) {
        texts_.ClearSignature();
        return kOk;
    });
    m.Method("SetSignature", [this](Invocation& call) {
        texts_.SetSignature(call.Arg(0).bstr());
        return kOk;
    });
    m.Method("SetPenWidth", [this](Invocation& call) {
        ink_.SetPenWidth(call.Arg(0).i2());
        return kOk;
    });
    m.Method("QuilletChangeDeviceInINI", [this](Invocation& call) {
        detection_.QuilletChangeDeviceInINI(call.Arg(0).bstr());
        return kOk;
    });
    m.Method("QuilletSetAnnotation", [this](Invocation& call) {
        texts_.QuilletSetAnnotation(call.Arg(0).bstr(), call.Arg(1).bstr(), call.Arg(2).bstr(), call.Arg(3).bstr());
        return kOk;
    });
    m.Method("GetImageQuality", [this](Invocation& call) {
        call.SetResult(Variant::BStr(texts_.ImageQuality()));
        return kOk;
    });
    m.Method("QuilletSetWexmoorModel", [this](Invocation&) {
        detection_.QuilletSetWexmoorModel();
        return kOk;
    });
    m.Method("QuilletRunSetup", [this](Invocation&) {
        capture_.QuilletRunSetup();
        return kOk;
    });
    m.Method("SaveTempImage", [this](Invocation& call) {
        texts_.SaveTempImage(TextOf(call.Arg(0)));
        return kOk;
    });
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

int32_t SignatureEngine::ShowImage(int32_t index) {
    texts_.SetCurrentImage(index);
    capture_.ShowAll(false);
    capture_.ShowPad(false);
    if (index != kImageSignatureRequested) return index;
    if (detection_.QuilletGetTabletConnected()) {
        Skip([&] { detection_.QuilletInit(); });
        texts_.SetCurrentImage(kImageSignatureOnPad);
        capture_.ShowPad(true);
    } else {
        ink_.Show(true);
    }
    return texts_.CurrentImage();
}

void SignatureEngine::SetEnabled(bool enabled) {
    ink_.SetEnabled(enabled);
    capture_.ShowAll(enabled);
}

}  // namespace plenvo
