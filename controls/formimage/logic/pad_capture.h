// Capture with the pad: the LCD layout written to the pad, the three icons
// (start, accept, cancel) with their states and blinking, the touch
// buttons, the pen and icon events, LCD refresh, shutdown and the pad's
// setup program.
#pragma once

#include <cstdint>
#include <string>

#include "controls/formimage/logic/pad_detection.h"
#include "controls/formimage/logic/signature_owner.h"

namespace orvo::com {
class MemberTableBuilder;
}

namespace plenvo {

class SignatureTexts;

// A picture box of the form: shown or not, where, and its tool tip.
struct IconBox {
    bool visible = false;
    int32_t left = 0, top = 0;
    int32_t width = 240, height = 240;  // twips: 16 x 16 pixels
    std::string toolTip;

    bool Contains(int32_t x, int32_t y) const {
        return visible && x >= left && x < left + width && y >= top && y < top + height;
    }
};

enum class FocusTarget { None, PadIcon, Focus };

// The handle the LCD background picture (picBack) is passed under; the pad
// draws the form's background of that handle itself.
constexpr int32_t kLcdBackgroundHandle = 30000;

class PadCapture {
public:
    PadCapture(SignatureOwner& owner, PadDetection& detection);
    void SetTexts(SignatureTexts* texts) { texts_ = texts; }
    // The twelve SP properties, as the page reads and writes them.
    void AddLayoutFields(orvo::com::MemberTableBuilder& members);
    void SetLayout(const PadLayout& layout) { layout_ = layout; }
    const PadLayout& Layout() const { return layout_; }

    void QuilletInitControl();
    void QuilletResetControl();
    bool QuilletCaptureSignature();
    void QuilletRefreshLCD();
    void QuilletUnload();
    void QuilletRunSetup();

    // Events of the pad and of the icons.
    void PadEvent(orvo::com::DispId id);
    void PenDown();
    void PadNotify();
    void IconMouseDown(int button);
    void IconDblClick();
    void AcceptIconClick();
    void CancelIconClick();
    // True once after a right-button press asked for the signature menu.
    bool TakeMenuRequest();

    // The icons as SetInkSize places them: the pad area's right edge and top.
    void PlaceIcons(int32_t right, int32_t top);
    // The three icons; the last call's answer is IconsShown.
    void ShowAll(bool visible);
    bool IconsShown() const { return iconsShown_; }
    // The pad's own surface (Quillet1) in the signature area.
    void ShowPad(bool visible) { padShown_ = visible; }
    bool PadShown() const { return padShown_; }
    void ShowStartIcon(bool visible) { icon_.visible = visible; }
    void SetStartTip(const std::string& tip) { icon_.toolTip = tip; }

    const IconBox& PadIcon() const { return icon_; }
    const IconBox& AcceptIcon() const { return icon2_; }
    const IconBox& CancelIcon() const { return icon3_; }
    FocusTarget Focus() const { return focus_; }
    void RequestMenu() { menuRequested_ = true; }
    // The pad is capturing (TabletState 1); false when it cannot say.
    bool Capturing();

private:
    void Trace(const std::string& line) { owner_.Trace(line); }
    std::string PropertyLine(const std::string& prefix, bool full);
    void AddHotSpots();
    bool AskClear();
    void WaitOneSecond();

    SignatureOwner& owner_;
    PadDetection& detection_;
    PadLink& pad_;
    SignatureTexts* texts_ = nullptr;
    IconBox icon_, icon2_, icon3_;
    PadLayout layout_;
    FocusTarget focus_ = FocusTarget::None;
    bool padShown_ = false;
    bool iconsShown_ = false;
    bool iconBlink_ = false;
    bool menuRequested_ = false;
};

}  // namespace plenvo
