// What capture with the pad shows: the LCD layout written to the pad, the
// three icons (start, accept, cancel) with their places, tool tips and
// blinking, whether the pad's own surface is shown, and where the focus
// went. The signature's owner drives the pad and sets these.
#pragma once

#include <cstdint>
#include <string>

#include "controls/formimage/logic/pad_detection.h"
#include "controls/formimage/logic/signature_owner.h"

namespace orvo::com {
class MemberTableBuilder;
}

namespace plenvo {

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
    PadCapture();
    // The twelve SP properties, as the page reads and writes them.
    void AddLayoutFields(orvo::com::MemberTableBuilder& members);
    void SetLayout(const PadLayout& layout) { layout_ = layout; }
    const PadLayout& Layout() const { return layout_; }

    // The icons as SetInkSize places them: the pad area's right edge and top.
    void PlaceIcons(int32_t right, int32_t top);
    // The three icons; the last call's answer is IconsShown.
    void ShowAll(bool visible);
    bool IconsShown() const { return iconsShown_; }
    // The icons alone, IconsShown left as it is.
    void ShowIcons(bool start, bool accept, bool cancel);
    void ShowStartIcon(bool visible) { icon_.visible = visible; }
    void ShowAcceptAndCancel(bool visible) { icon2_.visible = icon3_.visible = visible; }
    void ShowCancelIcon() { icon3_.visible = true; }
    void SetStartTip(const std::string& tip) { icon_.toolTip = tip; }
    // The pad's own surface (Quillet1) in the signature area.
    void ShowPad(bool visible) { padShown_ = visible; }
    bool PadShown() const { return padShown_; }
    // The pad's first event alternates the icons: the new phase, true when shown.
    bool Blink() { return iconBlink_ = !iconBlink_; }
    void StopBlinking() { iconBlink_ = false; }
    void SetFocus(FocusTarget target) { focus_ = target; }

    const IconBox& PadIcon() const { return icon_; }
    const IconBox& AcceptIcon() const { return icon2_; }
    const IconBox& CancelIcon() const { return icon3_; }
    FocusTarget Focus() const { return focus_; }

private:
    IconBox icon_, icon2_, icon3_;
    PadLayout layout_;
    FocusTarget focus_ = FocusTarget::None;
    bool padShown_ = false;
    bool iconsShown_ = false;
    bool iconBlink_ = false;
};

// The pad's setup program: the page is asked to close, the program started.
void QuilletRunSetup(SignatureOwner& owner);

}  // namespace plenvo
