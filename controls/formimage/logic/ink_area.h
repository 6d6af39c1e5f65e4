// The ink surface that stands in when no pad is attached: its event
// handlers, the stroke text, the signature area's size (which sizes the pad
// and places the icons too) and the pen width of ink and pad.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "controls/formimage/logic/ink_surface.h"
#include "controls/formimage/logic/pad_capture.h"
#include "controls/formimage/logic/signature_owner.h"

namespace orvo::com {
class MemberTableBuilder;
}

namespace plenvo {

class SignatureTexts;

class InkArea {
public:
    InkArea(SignatureOwner& owner, PadLink& pad, PadCapture& capture);
    void SetTexts(SignatureTexts* texts) { texts_ = texts; }
    // StrokeString and CurrentPenWidth, as the page reads and writes them.
    void AddFields(orvo::com::MemberTableBuilder& members);

    void CreateStrokeString();
    void LoadInkData(const std::string& text);  // raises ControlError
    void SetInkSize(int32_t x, int32_t y);      // raises ControlError
    void SetPenWidth(int nWidth);
    void SetEnabled(bool enabled);
    bool Enabled() const { return ink_.enabled; }
    // Init's part: the surface at the top left, collecting, no size, pen 1.
    void Reset();
    void Show(bool visible) { shown_ = visible; }
    void Place(int32_t left, int32_t top) {
        ink_.left = left;
        ink_.top = top;
    }
    bool Visible() const { return shown_; }
    // The signature's text: the strokes' text, a pad picture's, or nothing.
    void SetStrokeString(std::string text) { strokeString_ = std::move(text); }
    const std::string& StrokeString() const { return strokeString_; }
    int32_t PenWidth() const { return penWidth_; }

    InkSurface& Surface() { return ink_; }
    const InkSurface& Surface() const { return ink_; }
    std::pair<int16_t, int16_t> InkSize() const { return inkSize_; }

private:
    void Trace(const std::string& line) { owner_.Trace(line); }
    void BindHandlers();

    SignatureOwner& owner_;
    PadLink& pad_;
    PadCapture& capture_;
    SignatureTexts* texts_ = nullptr;
    InkSurface ink_;
    std::pair<int16_t, int16_t> inkSize_{0, 0};
    std::string strokeString_;  // the public StrokeString
    int32_t penWidth_ = 1;      // the public CurrentPenWidth
    bool shown_ = false;
};

}  // namespace plenvo
