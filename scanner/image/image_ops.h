// Operations on page images. Each returns a new image and leaves its
// input alone; an empty input gives an empty result. Those that take the
// image by value change it in place: a caller that moves its image in
// pays for no copy.
#pragma once

#include <string>

#include "scanner/image/page_image.h"

namespace imbrel {

// Exactly width x height pixels, same depth (area-mapped where it shrinks
// gray and colour pages, sampled for 1-bit pages).
PageImage Resize(const PageImage& image, int width, int height);

// The rectangle with its top-left corner at (left, top), clipped to the image.
PageImage Trim(const PageImage& image, int left, int top, int width, int height);

// A quarter turn clockwise; width and height swap.
PageImage Rotate90(const PageImage& image);

// value -1000..1000, 0 leaves the page as it is.
//  > 0: unsharp mask of radius 1, out = v + (v - blur3x3(v)) * value / 1000.
//  < 0: softening, out = v + (blur3x3(v) - v) * -value / 1000.
// 1-bit pages stay as they are.
PageImage Sharpen(PageImage image, int value);

// Brightness, value -1000..1000: out = clamp(v + 255 * value / 1000) per
// channel. 1-bit pages stay as they are.
PageImage ChangeIntensity(PageImage image, int value);

// Contrast, value -1000..1000: out = clamp(128 + (v - 128) * (1000 + value) / 1000)
// per channel; -1000 gives flat gray, 1000 doubles the distance from mid-gray.
// 1-bit pages stay as they are.
PageImage ChangeContrast(PageImage image, int value);

// Draws one line of text in Leptonica's built-in bitmap font (the same
// pixels on every machine) at the bottom-left corner: gray (128) on 8- and
// 24-bit pages, black on 1-bit pages. Opaque: the text's box is painted
// white first.
PageImage DrawStampText(PageImage image, const std::string& text, bool transparent);

// Height in pixels of a line of the stamp font.
int StampLineHeight();

}  // namespace imbrel
