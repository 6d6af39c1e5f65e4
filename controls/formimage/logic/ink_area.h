// The ink surface that stands in when no pad is attached: its event
// handlers, the stroke text, the signature area's size (which sizes the pad
// and places the icons too) and the pen width of ink and pad.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "controls/formimage/logic/ink_surface.h"
#include "controls/formimage/logic/pad_capture.h"
#include "controls/formimage/logic/signature_state.h"

namespace plenvo {

class SignatureTexts;

class InkArea {
public:
    InkArea(SignatureOwner& owner, SignatureState& state, PadLink& pad, PadCapture& capture);
    void SetTexts(SignatureTexts* texts) { texts_ = texts; }

    void CreateStrokeString();
    void LoadInkData(const std::string& text);  // throws ControlError
    void SetInkSize(int32_t x, int32_t y);      // throws ControlError
    void SetPenWidth(int nWidth);
    void SetEnabled(bool enabled);
    // Init's part: the surface at the top left, collecting, no size.
    void Reset();

    InkSurface& Surface() { return ink_; }
    const InkSurface& Surface() const { return ink_; }
    std::pair<int16_t, int16_t> InkSize() const { return inkSize_; }

private:
    void Trace(const std::string& line) { owner_.Trace(line); }
    void BindHandlers();

    SignatureOwner& owner_;
    SignatureState& state_;
    PadLink& pad_;
    PadCapture& capture_;
    SignatureTexts* texts_ = nullptr;
    InkSurface ink_;
    std::pair<int16_t, int16_t> inkSize_{0, 0};
};

}  // namespace plenvo
