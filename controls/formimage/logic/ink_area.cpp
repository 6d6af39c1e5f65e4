/*
 * Gives the page a signature area built on an InkSurface: page fields, mouse input, ink text, size
 * and pen width all pass through here to the surface it owns. The page's StrokeString and
 * CurrentPenWidth are bound by address to the members held here. Range checks come before any
 * store, so a refused size or width changes nothing.
 */
#include "controls/formimage/logic/ink_area.h"

#include "controls/formimage/logic/control_error.h"
#include "controls/formimage/logic/twips.h"
#include "platform/com/member_table.h"

namespace plenvo {

// The page sees the stored members, not the live strokes: StrokeString only reflects new ink after
// SaveStrokes or SetStrokeString.
void InkArea::AddFields(orvo::com::MemberTableBuilder& m) {
    m.Field("StrokeString", &strokeString_);
    m.Field("CurrentPenWidth", &penWidth_);
}

// Only position, collecting, size and pen width go back to their start; strokes, the stroke
// string, events, enabled and the surface's twips size stay as they were.
void InkArea::Reset() {
    inkSize_ = {0, 0};
    ink_.left = ink_.top = 0;
    ink_.collecting = true;
    penWidth_ = 1;
}

// Each kind maps to exactly one surface call; the enabled test and all stroke building happen in
// InkSurface.
void InkArea::Mouse(const InkMouse& input) {
    switch (input.kind) {
        case InkMouse::Kind::Down:
            ink_.MouseDown(input.button, input.x, input.y);
            break;
        case InkMouse::Kind::Move:
            ink_.MouseMove(input.x, input.y);
            break;
        case InkMouse::Kind::Up:
            ink_.MouseUp(input.button, input.x, input.y);
            break;
        case InkMouse::Kind::DoubleClick:
            ink_.DoubleClick();
            break;
        case InkMouse::Kind::Enter:
            ink_.MouseEnter();
            break;
        case InkMouse::Kind::Leave:
            ink_.MouseLeave();
            break;
    }
}

void InkArea::LoadInkData(const std::string& text) {
    // Unlike LoadStrokes, which returns false, a text that is not ink raises here; the strokes are
    // left unchanged either way.
    if (!ink_.ink.Load(text)) Raise(kErrInvalidCall);
}

void InkArea::SetInkSize(int32_t x, int32_t y) {
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767) Raise(kErrOverflow);
    inkSize_ = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
    owner_.Trace("SetInkSize = " + std::to_string(x) + " x " + std::to_string(y));
    // The short check above keeps the pixel values the page sees and the twips given to the
    // surface from the same numbers.
    ink_.width = x * kTwipsPerPixel;
    ink_.height = y * kTwipsPerPixel;
    ink_.Resized();
}

void InkArea::SetPenWidth(int nWidth) {
    // The ink width is a short: a width whose 40-fold leaves its range
    // is refused before anything changes.
    const int inkWidth = nWidth * 40;
    // For example, 819 gives 32760 and is taken, while 820 gives 32800 and is refused.
    if (inkWidth < INT16_MIN || inkWidth > INT16_MAX) Raise(kErrOverflow);
    ink_.penWidth = static_cast<float>(inkWidth);
    penWidth_ = nWidth;
}

}  // namespace plenvo
