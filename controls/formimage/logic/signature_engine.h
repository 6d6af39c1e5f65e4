// The control's signature area: one owner of the signature's state (which
// surface asks for it, whether a pad signature is present) that drives its
// four pieces through their flows: requested (SetImage 999), capturing on
// the pad or the ink surface, saved (a picture or ink text) and cleared.
// The pieces keep their own data and know nothing of each other: the pad's
// detection, what capture shows (layout, icons), the ink area and the saved
// picture. The owner holds the pad link and hands it to a piece's call.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "controls/formimage/logic/ink_area.h"
#include "controls/formimage/logic/pad_capture.h"
#include "controls/formimage/logic/pad_detection.h"
#include "controls/formimage/logic/pad_link.h"
#include "controls/formimage/logic/signature_owner.h"
#include "controls/formimage/logic/signature_texts.h"

namespace orvo::com {
class MemberTableBuilder;
}

namespace plenvo {

namespace test {
struct SignatureAccess;
}

class SignatureEngine {
public:
    explicit SignatureEngine(SignatureOwner& owner);
    ~SignatureEngine();
    SignatureEngine(const SignatureEngine&) = delete;
    SignatureEngine& operator=(const SignatureEngine&) = delete;

    // Quillet1 and InkPicture1 are made with the control.
    void CreateChildren();
    // The signature area's members of the control: the layout, stroke and
    // pen fields and the methods behind them.
    void AddMembers(orvo::com::MemberTableBuilder& members);

    // The control's Init: the pad reset (its tracing quiet unless
    // `tracing`), the "WexmoorModel" setting, the area as a new one.
    void Init(bool tracing, const std::string& modelSetting);
    // The terminate event: a started pad is stopped.
    void Terminate();
    // SetImage: 999 asks for a signature, on the pad (998) when one is
    // connected, else on the ink surface. Answers the image now shown.
    int32_t ShowImage(int32_t index);
    // Disable and Enable.
    void SetEnabled(bool enabled);

    // What the menus and the page ask for.
    void SetPenWidth(int width);
    void SetSignature(const std::string& data);
    void ClearSignature();

    // An event of the pad.
    void PadEvent(orvo::com::DispId id);
    // Input on the pad icons (raises what the pad refuses).
    void IconMouseDown(int button);
    void IconDblClick();
    void AcceptIconClick();
    void CancelIconClick();
    // The double-click on the saved picture.
    void SignatureDblClick();
    // Input on the ink surface, and a whole stroke (pixels) as the mouse
    // would draw it.
    void InkInput(const InkMouse& input);
    void InkStroke(const std::vector<std::pair<int, int>>& points);
    // True once after a right-button press asked for the signature menu.
    bool TakeMenuRequest();

    // The surface the control shows (CurrentImage): 999 the signature on
    // the ink surface, 998 on the pad, others the page.
    int32_t CurrentImage() const { return currentImage_; }
    // A pad signature is shown and not yet cleared.
    bool SignaturePresent() const { return signaturePresent_; }

    const PadLink& Pad() const { return pad_; }
    const PadDetection& Detection() const { return detection_; }
    const PadCapture& Capture() const { return capture_; }
    const InkArea& Ink() const { return ink_; }
    const SignatureTexts& Texts() const { return texts_; }

private:
    friend struct test::SignatureAccess;

    void Trace(const std::string& line) { owner_.Trace(line); }
    void BindInkEvents();
    void CreateStrokeString();
    void SetInkSize(int32_t x, int32_t y);
    bool Connected() { return detection_.QuilletGetTabletConnected(pad_); }

    // The pad's start, its set-up and capture.
    void QuilletInit();
    void QuilletInitControl();
    void QuilletResetControl();
    bool QuilletCaptureSignature();
    void QuilletRefreshLCD();
    void QuilletUnload();
    void PenDown();
    void PadNotify();
    std::string PropertyLine(const std::string& prefix, bool full);
    void AddHotSpots();
    bool AskClear();
    void WaitOneSecond();

    // The signature's texts.
    void QuilletSave();  // raises ControlError

    SignatureOwner& owner_;
    PadLink pad_;
    PadDetection detection_;
    PadCapture capture_;
    InkArea ink_;
    SignatureTexts texts_;
    int32_t currentImage_ = 0;
    bool signaturePresent_ = false;
    bool menuRequested_ = false;
};

}  // namespace plenvo
