// A page image: 1-bit (black and white), 8-bit (gray) or 24-bit (colour)
// pixels, held by Leptonica. Copies share nothing; an empty image has no
// pixels at all (width and height 0).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Pix;

namespace imbrel {

class PageImage {
public:
    PageImage() = default;
    // Takes ownership of a Leptonica image of depth 1, 8 or 32 (RGB).
    explicit PageImage(Pix* pix);
    ~PageImage();
    PageImage(const PageImage& other);
    PageImage& operator=(const PageImage& other);
    PageImage(PageImage&& other) noexcept;
    PageImage& operator=(PageImage&& other) noexcept;

    // A white image of the size and depth (1, 8 or 24); empty when either
    // side is not positive or the depth is another.
    static PageImage Create(int width, int height, int bitsPerPixel);

    bool IsEmpty() const { return pix_ == nullptr; }
    int Width() const;
    int Height() const;
    int BitsPerPixel() const;  // 1, 8 or 24; 0 when empty
    bool IsGray() const { return BitsPerPixel() == 8; }

    // 1-bit: 1 = black, 0 = white. 8-bit: 0 (black) to 255 (white).
    // 24-bit: 0xRRGGBB. Outside the image: 0 / nothing.
    uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t value);

    // One row packed for writers: 1-bit as bytes of 8 pixels, most
    // significant bit first, 1 = black; 8-bit one byte a pixel; 24-bit R, G, B.
    std::vector<uint8_t> PackedRow(int y) const;

    void Free();

    // Leptonica's image for the image layer's own operations; null when empty.
    Pix* Raw() const { return pix_; }

private:
    Pix* pix_ = nullptr;
};

}  // namespace imbrel
