// The pad stand-in's ink: strokes, the signature text that carries them
// (clear, or sealed under a key), and the pictures drawn from them.
//
// Clear text: hexadecimal of the stroke bytes ("QS", version 1, stroke
// count, then per stroke its point count and points; 16-bit little-endian
// numbers). Sealed text: hexadecimal of a 4-byte check followed by the
// stroke bytes masked with a stream made from the key. A sealed text has the
// same length under any key and opens only under the key that sealed it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/helpers/text.h"

namespace padcontrol {

struct Point {
    int x = 0;
    int y = 0;
};
using Stroke = std::vector<Point>;
using Strokes = std::vector<Stroke>;

// The pad's capture area, in its own units.
constexpr int kPadWidth = 2000;
constexpr int kPadHeight = 600;

using orvo::text::Unhex;

std::string StrokeBytes(const Strokes& strokes);
std::optional<Strokes> ParseStrokeBytes(const std::string& bytes);

std::string ClearText(const Strokes& strokes);
std::string SealedText(const Strokes& strokes, const std::string& key);
// The strokes of a sealed text when `key` sealed it.
std::optional<Strokes> OpenSealed(const std::string& text, const std::string& key);

// "x,y x,y ...; x,y ..." (strokes separated by ";").
std::optional<Strokes> ParseStrokeList(const std::string& text);

struct Layout {
    int width = 0;
    int height = 0;
    int penWidth = 1;
    int justifyMode = 0;  // 0: the whole pad area; otherwise the ink fitted and centred
    int justifyX = 0;     // margins in pixels when fitted
    int justifyY = 0;
    int rotation = 0;     // degrees clockwise: 0, 90, 180, 270
};

// 8-bit grey, white paper and black ink, rows top to bottom. A rotation of
// 90 or 270 exchanges the picture's width and height.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> gray;
};

Raster Draw(const Strokes& strokes, const Layout& layout);
// Binary PGM: "P5 width height 255" and the rows (the pad's image format 2).
std::string Pgm(const Raster& raster);
// A 24-bit bottom-up BMP.
std::string Bmp(const Raster& raster);

}  // namespace padcontrol
