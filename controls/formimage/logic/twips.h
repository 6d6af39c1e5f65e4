// The control's coordinates and sizes are twips, as its page scripts and
// marker texts expect: 15 to a screen pixel (96 dots per inch), 20 to a point.
#pragma once

#include <cmath>
#include <cstdint>

namespace plenvo {

constexpr int kTwipsPerPixel = 15;
constexpr double kPixelsPerPoint = 96.0 / 72.0;

inline double TwipsToPixels(double twips) { return twips / kTwipsPerPixel; }
inline int32_t PixelsToTwips(int32_t pixels) { return pixels * kTwipsPerPixel; }

// Rounds halves to the even neighbour, as the page's numbers are rounded.
inline double RoundHalfEven(double value) { return std::nearbyint(value); }

}  // namespace plenvo
