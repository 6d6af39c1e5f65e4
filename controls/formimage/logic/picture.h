// A picture in memory: 24-bit colour, rows top-down, one 32-bit word per
// pixel (0x00RRGGBB). Drawing goes through cairo on the same pixels, so a
// picture is also the surface the markers are drawn on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace plenvo {

// Colours as the page writes them: red + green * 256 + blue * 65536.
inline uint32_t PageColourToRgb(int32_t colour) {
    auto c = static_cast<uint32_t>(colour);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

class Picture {
public:
    Picture() = default;
    // A picture of that size in one colour (0x00RRGGBB); empty when the
    // size is not positive or too large to hold.
    Picture(int width, int height, uint32_t rgb = 0xFFFFFF);

    bool IsEmpty() const { return !surface_; }
    int Width() const;
    int Height() const;

    uint32_t Pixel(int x, int y) const;  // 0 outside
    void SetPixel(int x, int y, uint32_t rgb);
    const uint32_t* Row(int y) const;
    uint32_t* MutableRow(int y);
    // All rows at once, StrideWords() words apart: for work on every pixel,
    // which would pay the per-row bookkeeping of Row and MutableRow once a
    // row. MutablePixels marks the whole picture changed; draw nothing
    // through the surface while its pointer is in use.
    const uint32_t* Pixels() const;
    uint32_t* MutablePixels();
    size_t StrideWords() const;

    // A deep copy (pictures share their pixels when copied plainly).
    Picture Clone() const;
    // True when another Picture shares these pixels.
    bool Shared() const { return surface_.use_count() > 1; }
    // Takes the pixels of a picture of the same size; false (nothing
    // copied) when the sizes differ.
    bool CopyPixelsFrom(const Picture& other);

    // For drawing; flush before reading pixels and mark dirty after writing
    // them directly (Row/SetPixel do both).
    cairo_surface_t* Surface() const { return surface_.get(); }

    // A picture of that size whose pixels the caller fills (a decoder
    // writing every row); empty like the constructor's.
    static Picture Unfilled(int width, int height);

    // True when a picture of that size may be made: each side at most
    // kMaxSide and at most kMaxPixels in all. Decoders ask with the size an
    // image header promises before they allocate anything, so a hostile
    // header cannot ask for gigabytes. A 600 dpi Legal page (5100 x 8400)
    // still fits.
    static bool SizeAccepted(int64_t width, int64_t height);
    static constexpr int kMaxSide = 20000;
    static constexpr int64_t kMaxPixels = 50'000'000;

private:
    // Another picture's pixels into these (the same size).
    void CopyRows(const Picture& other);

    std::shared_ptr<cairo_surface_t> surface_;
};

// A picture kept at three bytes a pixel (blue, green, red), for a copy that
// is only ever given back whole: a page's clean copy costs three quarters
// of the picture it was taken from.
class PackedPicture {
public:
    PackedPicture() = default;
    explicit PackedPicture(const Picture& picture);

    bool IsEmpty() const { return !bytes_; }
    // Writes the pixels into `picture`, made anew unless it already has the
    // size and nothing shares its pixels.
    void UnpackInto(Picture* picture) const;

private:
    int width_ = 0, height_ = 0;
    std::shared_ptr<uint8_t> bytes_;
};

}  // namespace plenvo
