// The ink surface that stands in for the ink picture control: it collects
// strokes from the mouse (or a script), raises the events the control binds
// to, and saves its ink as text and loads it back.
//
// Ink text: standard Base64 of the ink's bytes — "OINK", version 1, the
// stroke count, then per stroke its point count and points (x, y); all
// numbers 32-bit little-endian, points in ink units (HIMETRIC, 0.01 mm).
// Loading refuses anything that is not exactly such a text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plenvo {

struct InkPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const InkPoint&) const = default;
};
using InkStroke = std::vector<InkPoint>;

// Ink units per screen pixel at 96 dots per inch.
constexpr double kInkUnitsPerPixel = 2540.0 / 96.0;

// The ink object: strokes, Save and Load.
class InkData {
public:
    const std::vector<InkStroke>& Strokes() const { return strokes_; }
    size_t Count() const { return strokes_.size(); }
    void DeleteStrokes() { strokes_.clear(); }
    void AddStroke(InkStroke stroke) { strokes_.push_back(std::move(stroke)); }

    std::string Save() const;
    // Replaces the strokes; false (strokes unchanged) for malformed text.
    bool Load(const std::string& text);

    // Limits that keep a hostile text from asking for much memory.
    static constexpr uint32_t kMaxStrokes = 100000;
    static constexpr uint32_t kMaxPoints = 1000000;

private:
    std::vector<InkStroke> strokes_;
};

// What the surface raises; each handler may be empty.
struct InkEvents {
    std::function<void()> stroke;                              // a stroke was drawn
    std::function<void()> dblClick;
    std::function<void(int button, int x, int y)> mouseDown;   // button 1 left, 2 right
    std::function<void(int button, int x, int y)> mouseUp;
    std::function<void()> mouseLeave;
    std::function<void()> mouseEnter;                          // argument-less
    std::function<void()> resize;                              // argument-less
};

class InkSurface {
public:
    InkData ink;
    float penWidth = 53.0f;          // default drawing attributes' Width, ink units
    uint32_t backColour = 0xFFFFFF;  // 0xRRGGBB
    bool collecting = true;          // the ink control's member 37
    // Extender properties the container keeps (visibility: the ink area's
    // Visible).
    bool enabled = true;
    int32_t left = 0, top = 0, width = 0, height = 0;  // twips

    void SetEvents(InkEvents events) { events_ = std::move(events); }

    // Mouse input in the surface's pixels. A disabled surface receives no
    // mouse input; the left button draws while ink is collected.
    void MouseDown(int button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int button, int x, int y);
    void DoubleClick();
    void MouseEnter();
    void MouseLeave();
    void Resized();
    // A whole stroke (pixels), as the mouse would draw it.
    void DrawStroke(const std::vector<std::pair<int, int>>& points);

    bool Drawing() const { return current_.has_value(); }
    const std::optional<InkStroke>& CurrentStroke() const { return current_; }

private:
    InkEvents events_;
    std::optional<InkStroke> current_;
};

}  // namespace plenvo
