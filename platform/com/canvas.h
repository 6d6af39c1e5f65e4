// Where a control draws. The container's site hands OnDraw a canvas: the
// toolkit's device context in a window (platform/com/wx), or the recording
// canvas, which keeps every call as a text line for tests and the
// command-line host. Coordinates are pixels from the control's top left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvo::com {

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

// A colour as the controls' callers pass it: red in the low byte, then
// green, then blue (0x00BBGGRR).
using Colour = uint32_t;
constexpr Colour Rgb(int red, int green, int blue) {
    return static_cast<Colour>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(Colour c) { return c & 0xFF; }
constexpr int GreenOf(Colour c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(Colour c) { return (c >> 16) & 0xFF; }
// "#rrggbb".
std::string ColourText(Colour colour);
// "#rrggbb" or a stock name: white, black, gray, lightgray, darkgray, red,
// green, blue, yellow. False for anything else.
bool ParseColour(const std::string& text, Colour* colour);

// Pixels to draw: 24-bit RGB, rows top-down, no padding.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    static Bitmap Filled(int width, int height, Colour colour);
    bool Valid() const {
        return width > 0 && height > 0 && rgb.size() == static_cast<size_t>(width) * height * 3;
    }
    Colour At(int x, int y) const;
};

enum class PenStyle { Solid, Dash, Dot, None };

class Canvas {
public:
    virtual ~Canvas();

    // Fills with a stock brush named as ParseColour reads it ("white"); an
    // unknown name fills nothing.
    virtual void FillRect(const Rect& bounds, const std::string& brush) = 0;
    // Outlined with the pen, filled with the brush.
    virtual void Ellipse(const Rect& bounds) = 0;
    virtual void Rectangle(const Rect& bounds) = 0;

    // The pen draws lines and outlines (width in pixels, at least 1); the
    // brush fills shapes (nullopt: hollow). Black pen of 1, white brush at first.
    virtual void SetPen(Colour colour, int width = 1, PenStyle style = PenStyle::Solid) = 0;
    virtual void SetBrush(std::optional<Colour> colour) = 0;
    virtual void Line(Point from, Point to) = 0;
    virtual void Polyline(const std::vector<Point>& points) = 0;

    // Text with its top left at `at`, in the font and the text colour set
    // (Arial 10 black at first). TextExtent measures in the same font.
    virtual void SetFont(const std::string& face, double points, bool bold = false) = 0;
    virtual void SetTextColour(Colour colour) = 0;
    virtual void Text(Point at, const std::string& text) = 0;
    virtual Point TextExtent(const std::string& text) = 0;

    // The bitmap stretched into `dest`.
    virtual void DrawBitmap(const Bitmap& bitmap, const Rect& dest) = 0;
};

// Lines as written: "fill L T R B BRUSH", "ellipse L T R B", "rect L T R B",
// "pen #rrggbb WIDTH solid|dash|dot|none", "brush #rrggbb" or "brush none",
// "line X1 Y1 X2 Y2", "polyline X,Y X,Y ...", "font FACE POINTS [bold]",
// "textcolour #rrggbb", "text X Y \"TEXT\"" (escaped), "bitmap L T R B
// WxH HASH" (HASH: 8 hex digits of the pixels). Text measures as half the
// font's pixel height per byte, by 1.2 times that height: rough, but the
// same everywhere.
class RecordingCanvas : public Canvas {
public:
    void FillRect(const Rect& bounds, const std::string& brush) override;
    void Ellipse(const Rect& bounds) override;
    void Rectangle(const Rect& bounds) override;
    void SetPen(Colour colour, int width, PenStyle style) override;
    void SetBrush(std::optional<Colour> colour) override;
    void Line(Point from, Point to) override;
    void Polyline(const std::vector<Point>& points) override;
    void SetFont(const std::string& face, double points, bool bold) override;
    void SetTextColour(Colour colour) override;
    void Text(Point at, const std::string& text) override;
    Point TextExtent(const std::string& text) override;
    void DrawBitmap(const Bitmap& bitmap, const Rect& dest) override;

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    double fontPoints_ = 10;
};

// 8 hex digits of a hash of the bitmap's size and pixels.
std::string BitmapHash(const Bitmap& bitmap);

}  // namespace orvo::com
