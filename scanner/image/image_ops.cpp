/*
 * Page image operations over Leptonica. Resize, Trim and Rotate90 pass Leptonica's new picture
 * through Wrap. Brightness and contrast build a 256-entry table that MapLevels applies in place.
 * Sharpen works channel by channel through GetPixel and SetPixel with a 3x3 mean. Stamp text uses
 * a bitmap font kept once per thread.
 */
#include "scanner/image/image_ops.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "scanner/image/leptonica_setup.h"

namespace imbrel {
namespace {

constexpr int kStampFontSize = 10;  // Leptonica's sizes: 4 to 20 in steps of 2

// Marks 32-bit results as three samples, as decoded pages are, so they stay 24-bit RGB pages.
PageImage Wrap(Pix* pix) {
    if (pix && pixGetDepth(pix) == 32) pixSetSpp(pix, 3);
    return PageImage(pix);
}

// Applies a 256-entry table to every channel of an 8- or 24-bit page.
PageImage MapLevels(PageImage image, const std::vector<int>& table) {
    // Empty and 1-bit images come back untouched; table values are pinned to 0..255, and Leptonica
    // then maps every pixel in place, with no mask.
    if (image.IsEmpty() || image.BitsPerPixel() == 1) return image;
    NUMA* na = numaCreate(256);
    for (int v : table) numaAddNumber(na, float(std::clamp(v, 0, 255)));
    pixTRCMap(image.Raw(), nullptr, na);
    numaDestroy(&na);
    return image;
}

// One font a thread: drawing takes its glyphs as clones, and Leptonica
// counts a picture's clones without atomics, so the save's workers must
// not share one.
L_BMF* StampFont() {
    struct Font {
        L_BMF* bmf = nullptr;
        Font() {
            EnsureLeptonicaQuiet();
            bmf = bmfCreate(nullptr, kStampFontSize);
        }
        ~Font() { bmfDestroy(&bmf); }
    };
    // Created on a thread's first use and destroyed when that thread ends; a failed bmfCreate
    // leaves null, which makes StampLineHeight 0 and DrawStampText return its page unchanged.
    thread_local Font font;
    return font.bmf;
}

// One channel of the 3x3 mean around (x, y), edges repeated.
int Mean3x3(const std::vector<uint8_t>& plane, int w, int h, int x, int y) {
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // Neighbours outside the page repeat the edge: at (0, 0) the corner pixel counts four
            // times.
            int xx = std::clamp(x + dx, 0, w - 1), yy = std::clamp(y + dy, 0, h - 1);
            sum += plane[size_t(yy) * w + xx];
        }
    return (sum + 4) / 9;
}

}  // namespace

PageImage Resize(const PageImage& image, int width, int height) {
    EnsureLeptonicaQuiet();
    if (image.IsEmpty() || width <= 0 || height <= 0) return {};
    if (width == image.Width() && height == image.Height()) return image;
    Pix* scaled = pixScaleToSize(image.Raw(), width, height);
    if (!scaled) return {};
    // Leptonica keeps the size it rounds to; make it exact.
    if (pixGetWidth(scaled) != width || pixGetHeight(scaled) != height) {
        // The padding left by a short result is white: gray and colour pages are set to all ones,
        // and 1-bit pages keep their initial 0.
        Pix* exact = pixCreate(width, height, pixGetDepth(scaled));
        if (pixGetDepth(scaled) != 1) pixSetAll(exact);
        pixRasterop(exact, 0, 0, width, height, PIX_SRC, scaled, 0, 0);
        pixDestroy(&scaled);
        scaled = exact;
    }
    return Wrap(scaled);
}

PageImage Trim(const PageImage& image, int left, int top, int width, int height) {
    EnsureLeptonicaQuiet();
    if (image.IsEmpty() || width <= 0 || height <= 0) return {};
    BOX* box = boxCreate(left, top, width, height);
    Pix* clipped = pixClipRectangle(image.Raw(), box, nullptr);
    boxDestroy(&box);
    return Wrap(clipped);
}

PageImage Rotate90(const PageImage& image) {
    EnsureLeptonicaQuiet();
    if (image.IsEmpty()) return {};
    return Wrap(pixRotate90(image.Raw(), 1));
}

PageImage Sharpen(PageImage out, int value) {
    value = std::clamp(value, -1000, 1000);
    if (out.IsEmpty() || value == 0 || out.BitsPerPixel() == 1) return out;
    const int w = out.Width(), h = out.Height();
    const int channels = out.BitsPerPixel() == 24 ? 3 : 1;
    for (int c = 0; c < channels; ++c) {
        // For c = 0, 1, 2 the channel sits at bits 16, 8 and 0 of the pixel value; a gray page's
        // single channel uses shift 0.
        const int shift = channels == 3 ? 16 - 8 * c : 0;
        std::vector<uint8_t> plane(size_t(w) * h);
        // Taken before this channel changes: the others do not enter it.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) plane[size_t(y) * w + x] = uint8_t(out.GetPixel(x, y) >> shift);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int v = plane[size_t(y) * w + x];
                int blur = Mean3x3(plane, w, h, x, y);
                // With v 100 and blur 80, value 500 sharpens to 100 + 20 * 500 / 1000 = 110, and
                // value -500 softens to 100 - 10 = 90, pulled toward the mean.
                int result = value > 0 ? v + (v - blur) * value / 1000 : v + (blur - v) * -value / 1000;
                result = std::clamp(result, 0, 255);
                uint32_t pixel = out.GetPixel(x, y);
                pixel = (pixel & ~(0xFFu << shift)) | (uint32_t(result) << shift);
                out.SetPixel(x, y, pixel);
            }
    }
    return out;
}

PageImage ChangeIntensity(PageImage image, int value) {
    value = std::clamp(value, -1000, 1000);
    if (value == 0) return image;
    std::vector<int> table(256);
    // Left unclamped here because MapLevels pins the result: value 200 adds 51, so 230 becomes 255
    // rather than 281.
    for (int v = 0; v < 256; ++v) table[v] = v + 255 * value / 1000;
    return MapLevels(std::move(image), table);
}

PageImage ChangeContrast(PageImage image, int value) {
    value = std::clamp(value, -1000, 1000);
    if (value == 0) return image;
    std::vector<int> table(256);
    // With value 500, 200 becomes 128 + 72 * 1500 / 1000 = 236, and 0 becomes -64, which MapLevels
    // pins to 0.
    for (int v = 0; v < 256; ++v) table[v] = 128 + (v - 128) * (1000 + value) / 1000;
    return MapLevels(std::move(image), table);
}

int StampLineHeight() {
    L_BMF* font = StampFont();
    return font ? font->lineheight : 0;
}

PageImage DrawStampText(PageImage out, const std::string& text, bool transparent) {
    L_BMF* font = StampFont();
    if (out.IsEmpty() || text.empty() || !font) return out;
    const int lineHeight = font->lineheight;
    // The text takes the last line-height rows of the page; the box below starts at row 0 instead
    // when the page is shorter than one line.
    const int top = out.Height() - lineHeight;
    int baseline = 0;
    bmfGetBaseline(font, 'x', &baseline);
    int width = 0;
    bmfGetStringWidth(font, text.c_str(), &width);
    const int depth = pixGetDepth(out.Raw());
    if (!transparent) {
        // The box spans only the text's measured width; setting it whitens gray and colour pages,
        // and clearing it whitens 1-bit pages.
        BOX* box = boxCreate(0, std::max(top, 0), width, lineHeight);
        if (depth == 1)
            pixClearInRect(out.Raw(), box);
        else
            pixSetInRect(out.Raw(), box);
        boxDestroy(&box);
    }
    // 0x80808000 puts 128 in each colour byte of Leptonica's 0xRRGGBBAA word; on 1-bit pages, 1 is
    // black.
    l_uint32 gray = depth == 1 ? 1 : depth == 8 ? 128 : 0x80808000;
    int drawn = 0, overflow = 0;
    pixSetTextline(out.Raw(), font, text.c_str(), gray, 0, top + baseline, &drawn, &overflow);
    return out;
}

}  // namespace imbrel
