// The ink surface that stands in when no pad is attached: its strokes and
// their text, the signature area's size and the pen width. The
// signature's owner binds the surface's events and hands it the mouse.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "controls/formimage/logic/ink_surface.h"
#include "controls/formimage/logic/signature_owner.h"

namespace orvo::com {
class MemberTableBuilder;
}

namespace plenvo {

// Mouse input on the ink surface, in its pixels (button 1 left, 2 right).
struct InkMouse {
    enum class Kind { Down, Move, Up, DoubleClick, Enter, Leave };
    Kind kind = Kind::Move;
    int button = 0;
    int x = 0, y = 0;
};

class InkArea {
public:
    explicit InkArea(SignatureOwner& owner) : owner_(owner) {}
    // StrokeString and CurrentPenWidth, as the page reads and writes them.
    void AddFields(orvo::com::MemberTableBuilder& members);
    void SetEvents(InkEvents events) { ink_.SetEvents(std::move(events)); }
    // Into the surface; a disabled one takes nothing.
    void Mouse(const InkMouse& input);

    void LoadInkData(const std::string& text);  // raises ControlError
    // The size in pixels, the surface's twips; raises ControlError beyond a short.
    void SetInkSize(int32_t x, int32_t y);
    // The ink's pen, 40 ink units a step; raises ControlError beyond a short.
    void SetPenWidth(int nWidth);
    void SetEnabled(bool enabled) { ink_.enabled = enabled; }
    bool Enabled() const { return ink_.enabled; }
    void SetCollecting(bool collecting) { ink_.collecting = collecting; }
    void SetBackColour(uint32_t colour) { ink_.backColour = colour; }
    // Init's part: the surface at the top left, collecting, no size, pen 1.
    void Reset();
    void Show(bool visible) { shown_ = visible; }
    void Place(int32_t left, int32_t top) {
        ink_.left = left;
        ink_.top = top;
    }
    bool Visible() const { return shown_; }

    void DeleteStrokes() { ink_.ink.DeleteStrokes(); }
    // False (strokes unchanged) for a text that is not ink.
    bool LoadStrokes(const std::string& text) { return ink_.ink.Load(text); }
    // The signature's text: the strokes' text, a pad picture's, or nothing.
    void SaveStrokes() { strokeString_ = ink_.ink.Save(); }
    void SetStrokeString(std::string text) { strokeString_ = std::move(text); }
    const std::string& StrokeString() const { return strokeString_; }
    int32_t PenWidth() const { return penWidth_; }

    const InkSurface& Surface() const { return ink_; }
    std::pair<int16_t, int16_t> InkSize() const { return inkSize_; }

private:
    SignatureOwner& owner_;
    InkSurface ink_;
    std::pair<int16_t, int16_t> inkSize_{0, 0};
    std::string strokeString_;  // the public StrokeString
    int32_t penWidth_ = 1;      // the public CurrentPenWidth
    bool shown_ = false;
};

}  // namespace plenvo
