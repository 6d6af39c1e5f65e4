// The control's signature area as one engine of four pieces, each keeping
// its own state: the pad link and detection (the model setting), the
// capture (the LCD layout, the icons, the pad's surface), the ink area (the
// strokes, their text, the pen) and the signature texts (the picture, the
// surface shown, the image quality). The control asks the engine for
// operations and sees the pieces only to read them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "controls/formimage/logic/ink_area.h"
#include "controls/formimage/logic/pad_capture.h"
#include "controls/formimage/logic/pad_detection.h"
#include "controls/formimage/logic/signature_owner.h"
#include "controls/formimage/logic/signature_texts.h"

namespace orvo::com {
class MemberTableBuilder;
}

namespace plenvo {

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

    // The pieces of the control's Init, its terminate event and SetImage.
    void InitPadReset() { detection_.Reset(); }
    void InitPadLogging() { detection_.QuietPadLogging(); }
    void UseModelSetting(const std::string& setting) { detection_.UseModelSetting(setting); }
    void InitSignatureState();
    void Terminate();
    // SetImage: 999 asks for a signature, on the pad (998) when one is
    // connected, else on the ink surface. Answers the image now shown.
    int32_t ShowImage(int32_t index);
    // Disable and Enable.
    void SetEnabled(bool enabled);

    // What the menus and the page ask for.
    void SetPenWidth(int width) { ink_.SetPenWidth(width); }
    void ClearSignature() { texts_.ClearSignature(); }
    void SetSignature(const std::string& data) { texts_.SetSignature(data); }
    void QuilletLoadBase64(const std::string& text) { texts_.QuilletLoadBase64(text); }  // raises
    void QuilletSetAnnotation(const std::string& action, const std::string& name, const std::string& date,
                              const std::string& id) {
        texts_.QuilletSetAnnotation(action, name, date, id);
    }
    void SelectPadModel() { detection_.QuilletSetWexmoorModel(); }
    void RunPadSetup() { capture_.QuilletRunSetup(); }

    // An event of the pad.
    void PadEvent(orvo::com::DispId id) { capture_.PadEvent(id); }
    // Input on the pad icons (raises what the pad refuses) and on picSignature.
    void IconMouseDown(int button) { capture_.IconMouseDown(button); }
    void IconDblClick() { capture_.IconDblClick(); }
    void AcceptIconClick() { capture_.AcceptIconClick(); }
    void CancelIconClick() { capture_.CancelIconClick(); }
    bool TakeMenuRequest() { return capture_.TakeMenuRequest(); }
    void SignatureDblClick() { texts_.SignatureDblClick(); }
    // Input on the ink surface, in its pixels.
    void InkMouseDown(int button, int x, int y) { ink_.Surface().MouseDown(button, x, y); }
    void InkMouseMove(int x, int y) { ink_.Surface().MouseMove(x, y); }
    void InkMouseUp(int button, int x, int y) { ink_.Surface().MouseUp(button, x, y); }
    void InkDoubleClick() { ink_.Surface().DoubleClick(); }
    void InkMouseEnter() { ink_.Surface().MouseEnter(); }
    void InkMouseLeave() { ink_.Surface().MouseLeave(); }
    // The ink surface's place on the control (twips), as its container's
    // Left and Top put it.
    void PlaceInk(int32_t left, int32_t top) { ink_.Place(left, top); }
    // A whole stroke (pixels), as the mouse would draw it.
    void InkStroke(const std::vector<std::pair<int, int>>& points) { ink_.Surface().DrawStroke(points); }

    int32_t CurrentImage() const { return texts_.CurrentImage(); }
    const PadDetection& Detection() const { return detection_; }
    const PadCapture& Capture() const { return capture_; }
    const InkArea& Ink() const { return ink_; }
    const SignatureTexts& Texts() const { return texts_; }

private:
    PadDetection detection_;
    PadCapture capture_;
    InkArea ink_;
    SignatureTexts texts_;
};

}  // namespace plenvo
