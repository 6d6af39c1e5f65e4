#include "controls/formimage/logic/ink_area.h"

#include "controls/formimage/logic/signature_texts.h"
#include "controls/formimage/logic/twips.h"
#include "platform/com/member_table.h"

namespace plenvo {

namespace {

constexpr uint32_t kGrey = 0xC0C0C0;
constexpr uint32_t kWhite = 0xFFFFFF;
const char kClearQuestion[] = "Are you sure you wish to clear the signature?";

}  // namespace

InkArea::InkArea(SignatureOwner& owner, PadLink& pad, PadCapture& capture)
    : owner_(owner), pad_(pad), capture_(capture) {
    BindHandlers();
}

void InkArea::AddFields(orvo::com::MemberTableBuilder& m) {
    m.Field("StrokeString", &strokeString_);
    m.Field("CurrentPenWidth", &penWidth_);
}

void InkArea::Reset() {
    inkSize_ = {0, 0};
    ink_.left = ink_.top = 0;
    ink_.collecting = true;
    penWidth_ = 1;
}

void InkArea::SetEnabled(bool enabled) { ink_.enabled = enabled; }

void InkArea::BindHandlers() {
    InkEvents events;
    events.stroke = [this] { owner_.RaiseSignatureChange(); };
    events.dblClick = [this] { owner_.SetMarksDoubleClicked(true); };
    events.mouseDown = [this](int button, int, int) {
        if (!ink_.enabled) return;
        if (button == 2) capture_.RequestMenu();
    };
    events.mouseUp = [this](int, int, int) {
        if (owner_.MarksDoubleClicked() &&
            owner_.Ask("CLEAR", kClearQuestion, orvo::msgbox::Buttons::YesNo, orvo::msgbox::Icon::None) ==
                orvo::msgbox::Answer::Yes) {
            texts_->ClearSignature();
        }
        owner_.SetMarksDoubleClicked(false);
        CreateStrokeString();
        Trace("InkPicture1_MouseUp - RaiseEvent onsignaturechange");
        owner_.RaiseSignatureChange();
    };
    events.mouseLeave = [this] {
        ink_.backColour = kWhite;
        if (ink_.ink.Count() > 0) {
            CreateStrokeString();
            Trace("InkPicture1_MouseLeave - RaiseEvent onsignaturechange");
            owner_.RaiseSignatureChange();
        }
    };
    // The two argument-less events: entering the surface greys it (the
    // counterpart of leaving), and a resize re-enables an empty, disabled one.
    events.mouseEnter = [this] { ink_.backColour = kGrey; };
    events.resize = [this] {
        if (ink_.ink.Count() == 0 && !ink_.enabled) SetEnabled(true);
    };
    ink_.SetEvents(std::move(events));
}

void InkArea::CreateStrokeString() {
    if (texts_->CurrentImage() == kImageSignatureRequested) strokeString_ = ink_.ink.Save();
}

void InkArea::LoadInkData(const std::string& text) {
    if (!ink_.ink.Load(text)) Raise(kErrInvalidCall);
}

void InkArea::SetInkSize(int32_t x, int32_t y) {
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767) Raise(kErrOverflow);
    inkSize_ = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
    Trace("SetInkSize = " + std::to_string(x) + " x " + std::to_string(y));
    pad_.width = x * kTwipsPerPixel;
    pad_.height = y * kTwipsPerPixel;
    ink_.width = pad_.width;
    ink_.height = pad_.height;
    ink_.Resized();
    // Without a pad the ink surface serves alone; a pad that refuses the
    // size reaches the page.
    if (pad_.Exists()) {
        pad_.PutLong(padid::kImageWidth, x);
        pad_.PutLong(padid::kImageHeight, y);
    }
    if (texts_) texts_->PlaceBox({ink_.left, ink_.top, ink_.width, ink_.height});
    capture_.PlaceIcons(pad_.left + pad_.width, pad_.top);
    owner_.SizeChanged(pad_.width, pad_.height);
}

void InkArea::SetPenWidth(int nWidth) {
    try {
        // The ink width is a short: a width whose 40-fold leaves its range
        // is refused before anything changes.
        const int inkWidth = nWidth * 40;
        if (inkWidth < INT16_MIN || inkWidth > INT16_MAX) Raise(kErrOverflow);
        ink_.penWidth = static_cast<float>(inkWidth);
        penWidth_ = nWidth;
        const double f = nWidth == 2 ? 1.5 : nWidth == 3 ? 2.0 : 1.0;
        pad_.Call(padid::kPenWidthSize,
                  {orvo::com::Variant::I2(1), orvo::com::Variant::I4(static_cast<int32_t>(630 * f)),
                   orvo::com::Variant::I4(static_cast<int32_t>(540 * f))});
        pad_.Call(padid::kPenWidthFactor,
                  {orvo::com::Variant::R8(100 * f), orvo::com::Variant::R8(0.03), orvo::com::Variant::R8(0.0)});
    } catch (const ControlError& error) {
        owner_.Ask("", std::to_string(error.number) + " " + error.description, orvo::msgbox::Buttons::Ok,
                   orvo::msgbox::Icon::None);
    }
}

}  // namespace plenvo
