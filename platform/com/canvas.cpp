/*
 * Formats colours, bitmaps and drawing calls as text. ColourText and ParseColour convert between
 * the 0x00BBGGRR colour and "#rrggbb" or a stock name. Bitmap builds and reads packed RGB pixels,
 * and BitmapHash reduces a bitmap to eight hex digits. RecordingCanvas appends one line per
 * drawing call to lines_, using the local helpers for rectangles, pen styles and point sizes, so a
 * test can compare what was drawn as plain strings. Besides the lines, it keeps only the font
 * size: SetFont sets it and TextExtent reads it, so measurements follow the last font set.
 */
#include "platform/com/canvas.h"

#include <cmath>
#include <cstdio>

#include "platform/com/variant.h"

namespace orvo::com {

namespace {

// Fields in left, top, right, bottom order with single spaces: {1, 2, 30, 40} gives "1 2 30 40".
std::string RectText(const Rect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// Every enumerator has a case; the return after the switch only covers a value outside them, such
// as one cast from an integer.
const char* PenStyleName(PenStyle style) {
    switch (style) {
        case PenStyle::Solid: return "solid";
        case PenStyle::Dash: return "dash";
        case PenStyle::Dot: return "dot";
        case PenStyle::None: return "none";
    }
    return "solid";
}

// %g drops trailing zeros, so 10.0 is written "10" and 10.5 is written "10.5".
std::string PointsText(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", points);
    return text;
}

}  // namespace

// RedOf, GreenOf and BlueOf mask each channel to 0..255, so two hex digits each fit and the seven
// characters plus terminator fill the buffer exactly. Rgb(255, 128, 0) is 0x000080FF and prints
// "#ff8000".
std::string ColourText(Colour colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", RedOf(colour), GreenOf(colour), BlueOf(colour));
    return text;
}

// Stock names match exactly and case-sensitively, so "White" falls through to the hex form and
// fails. On any failure *colour is left unchanged.
bool ParseColour(const std::string& text, Colour* colour) {
    static const struct {
        const char* name;
        Colour colour;
    } kStock[] = {
        {"white", Rgb(255, 255, 255)}, {"black", Rgb(0, 0, 0)},         {"gray", Rgb(128, 128, 128)},
        {"lightgray", Rgb(192, 192, 192)}, {"darkgray", Rgb(64, 64, 64)}, {"red", Rgb(255, 0, 0)},
        {"green", Rgb(0, 128, 0)},         {"blue", Rgb(0, 0, 255)},       {"yellow", Rgb(255, 255, 0)},
    };
    for (const auto& stock : kStock) {
        if (text == stock.name) {
            *colour = stock.colour;
            return true;
        }
    }
    // Only the full "#rrggbb" form is read; "#fff" or "ff8000" is rejected.
    if (text.size() != 7 || text[0] != '#') return false;
    unsigned value = 0;
    for (size_t i = 1; i < 7; ++i) {
        char c = text[i];
        // Accepts hex digits in either case and maps any other character to -1.
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    *colour = Rgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    return true;
}

Bitmap Bitmap::Filled(int width, int height, Colour colour) {
    Bitmap bitmap;
    // Non-positive sizes give the empty 0 by 0 bitmap, which Valid() rejects.
    if (width <= 0 || height <= 0) return bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int i = 0; i < width * height; ++i) {
        bitmap.rgb.push_back(static_cast<uint8_t>(RedOf(colour)));
        bitmap.rgb.push_back(static_cast<uint8_t>(GreenOf(colour)));
        bitmap.rgb.push_back(static_cast<uint8_t>(BlueOf(colour)));
    }
    return bitmap;
}

// Invalid bitmaps and points outside the bitmap answer 0, which is black. Row-major index: in a
// 4-pixel-wide bitmap, (1, 2) starts at byte (2*4+1)*3 = 27.
Colour Bitmap::At(int x, int y) const {
    if (!Valid() || x < 0 || y < 0 || x >= width || y >= height) return 0;
    size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return Rgb(rgb[at], rgb[at + 1], rgb[at + 2]);
}

std::string BitmapHash(const Bitmap& bitmap) {
    uint32_t hash = 2166136261u;  // FNV-1a
    auto mix = [&hash](uint8_t byte) {
        hash ^= byte;
        hash *= 16777619u;
    };
    // Width and height are mixed low byte first so bitmaps with the same bytes but a different
    // shape, such as 2x3 and 3x2, hash differently.
    for (int shift = 0; shift < 32; shift += 8) mix(static_cast<uint8_t>(bitmap.width >> shift));
    for (int shift = 0; shift < 32; shift += 8) mix(static_cast<uint8_t>(bitmap.height >> shift));
    for (uint8_t byte : bitmap.rgb) mix(byte);
    char text[9];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

Canvas::~Canvas() = default;

void RecordingCanvas::FillRect(const Rect& bounds, const std::string& brush) {
    lines_.push_back("fill " + RectText(bounds) + " " + brush);
}

void RecordingCanvas::Ellipse(const Rect& bounds) { lines_.push_back("ellipse " + RectText(bounds)); }

void RecordingCanvas::Rectangle(const Rect& bounds) { lines_.push_back("rect " + RectText(bounds)); }

// A width below 1 is recorded as 1, as Canvas requires: width 0 with black gives "pen #000000 1
// solid".
void RecordingCanvas::SetPen(Colour colour, int width, PenStyle style) {
    lines_.push_back("pen " + ColourText(colour) + " " + std::to_string(width < 1 ? 1 : width) + " " +
                     PenStyleName(style));
}

void RecordingCanvas::SetBrush(std::optional<Colour> colour) {
    lines_.push_back("brush " + (colour ? ColourText(*colour) : std::string("none")));
}

void RecordingCanvas::Line(Point from, Point to) {
    lines_.push_back("line " + std::to_string(from.x) + " " + std::to_string(from.y) + " " + std::to_string(to.x) +
                     " " + std::to_string(to.y));
}

// An empty point list records just "polyline".
void RecordingCanvas::Polyline(const std::vector<Point>& points) {
    std::string line = "polyline";
    for (Point p : points) line += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    lines_.push_back(line);
}

void RecordingCanvas::SetFont(const std::string& face, double points, bool bold) {
    // The stored size falls back to 10 for zero or negative sizes so TextExtent stays positive,
    // while the line records the size as passed.
    fontPoints_ = points > 0 ? points : 10;
    lines_.push_back("font " + face + " " + PointsText(points) + (bold ? " bold" : ""));
}

void RecordingCanvas::SetTextColour(Colour colour) { lines_.push_back("textcolour " + ColourText(colour)); }

void RecordingCanvas::Text(Point at, const std::string& text) {
    lines_.push_back("text " + std::to_string(at.x) + " " + std::to_string(at.y) + " \"" + EscapeText(text) + "\"");
}

// Points become pixels at 96 per 72. Width is half that per byte, and height is 1.2 times it: at
// 10 points (13.33 px), "abc" measures lround(20) = 20 by lround(16) = 16.
Point RecordingCanvas::TextExtent(const std::string& text) {
    const double pixels = fontPoints_ * 96.0 / 72.0;
    return Point{static_cast<int>(std::lround(text.size() * pixels / 2)), static_cast<int>(std::lround(pixels * 1.2))};
}

// Only the destination, the source size and the hash are recorded, never the pixels themselves.
void RecordingCanvas::DrawBitmap(const Bitmap& bitmap, const Rect& dest) {
    lines_.push_back("bitmap " + RectText(dest) + " " + std::to_string(bitmap.width) + "x" +
                     std::to_string(bitmap.height) + " " + BitmapHash(bitmap));
}

}  // namespace orvo::com
