/*
 * Wraps one owned Leptonica Pix and converts between its storage and the 1, 8 and 24-bit values
 * callers use. Copies duplicate the pixel buffer, moves hand the pointer over and leave the source
 * empty, and Free or the destructor destroys it. Depth 24 is kept as 32-bit words with red in the
 * top byte, so BitsPerPixel, GetPixel and SetPixel translate on the way in and out. PackedRow
 * reads pixels one at a time through GetPixel.
 */
#include "scanner/image/page_image.h"

#include <leptonica/allheaders.h>

#include <cstring>
#include <utility>

namespace imbrel {

PageImage::PageImage(Pix* pix) : pix_(pix) {}

PageImage::~PageImage() { Free(); }

namespace {

// pixCopy clears the new page before copying over all of it.
Pix* Duplicate(Pix* source) {
    if (!source) return nullptr;
    // The new page has the source's size and depth but uninitialized data, so the memcpy below
    // must fill every word.
    Pix* copy = pixCreateTemplateNoInit(source);
    if (!copy) return nullptr;
    // Copies wpl 32-bit words per row times height, padding included: a 1-bit image 100 wide has
    // wpl 4, so 16 bytes a row.
    std::memcpy(pixGetData(copy), pixGetData(source),
                sizeof(l_uint32) * static_cast<size_t>(pixGetWpl(source)) * pixGetHeight(source));
    return copy;
}

}  // namespace

PageImage::PageImage(const PageImage& other) : pix_(Duplicate(other.pix_)) {}

PageImage& PageImage::operator=(const PageImage& other) {
    if (this != &other) {
        // Copy-and-swap: the duplicate is made before this image changes, and the old Pix is
        // destroyed with `copy` at scope end.
        PageImage copy(other);
        std::swap(pix_, copy.pix_);
    }
    return *this;
}

PageImage::PageImage(PageImage&& other) noexcept : pix_(std::exchange(other.pix_, nullptr)) {}

PageImage& PageImage::operator=(PageImage&& other) noexcept {
    if (this != &other) {
        // The held image is freed first so it is not leaked when the other's pointer is taken
        // over.
        Free();
        pix_ = std::exchange(other.pix_, nullptr);
    }
    return *this;
}

void PageImage::Free() {
    if (pix_) pixDestroy(&pix_);
    pix_ = nullptr;
}

PageImage PageImage::Create(int width, int height, int bitsPerPixel) {
    if (width <= 0 || height <= 0) return {};
    // A request for 24 bits becomes a 32-bit Pix; BitsPerPixel maps 32 back to 24.
    int depth = bitsPerPixel == 24 ? 32 : bitsPerPixel;
    if (depth != 1 && depth != 8 && depth != 32) return {};
    Pix* pix = pixCreate(width, height, depth);
    if (!pix) return {};
    if (depth == 1) {
        pixClearAll(pix);  // 0 = white
    } else {
        // All bits set is white at depth 8 (255) and 32; three samples a pixel marks the 32-bit
        // image as RGB.
        pixSetAll(pix);
        if (depth == 32) pixSetSpp(pix, 3);
    }
    return PageImage(pix);
}

int PageImage::Width() const { return pix_ ? pixGetWidth(pix_) : 0; }
int PageImage::Height() const { return pix_ ? pixGetHeight(pix_) : 0; }

int PageImage::BitsPerPixel() const {
    if (!pix_) return 0;
    int depth = pixGetDepth(pix_);
    return depth == 32 ? 24 : depth;
}

uint32_t PageImage::GetPixel(int x, int y) const {
    if (!pix_ || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    l_uint32 value = 0;
    pixGetPixel(pix_, x, y, &value);
    if (pixGetDepth(pix_) == 32) return value >> 8;  // RGBA words: drop alpha
    return value;
}

void PageImage::SetPixel(int x, int y, uint32_t value) {
    if (!pix_ || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    // 0x112233 is stored as 0x11223300: red in the top byte, the low byte 0, bits above 24
    // dropped.
    if (pixGetDepth(pix_) == 32) value = (value & 0xFFFFFF) << 8;
    pixSetPixel(pix_, x, y, value);
}

std::vector<uint8_t> PageImage::PackedRow(int y) const {
    std::vector<uint8_t> row;
    if (!pix_ || y < 0 || y >= Height()) return row;
    int w = Width();
    int bpp = BitsPerPixel();
    if (bpp == 1) {
        // Ten pixels take (10 + 7) / 8 = 2 bytes; pixel 9 sets 0x80 >> 1 = 0x40 in byte 1, and
        // trailing bits stay 0.
        row.assign((w + 7) / 8, 0);
        for (int x = 0; x < w; ++x)
            if (GetPixel(x, y)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    } else if (bpp == 8) {
        row.resize(w);
        for (int x = 0; x < w; ++x) row[x] = uint8_t(GetPixel(x, y));
    } else {
        row.resize(size_t(w) * 3);
        for (int x = 0; x < w; ++x) {
            uint32_t v = GetPixel(x, y);
            row[3 * x] = uint8_t(v >> 16);
            row[3 * x + 1] = uint8_t(v >> 8);
            row[3 * x + 2] = uint8_t(v);
        }
    }
    return row;
}

}  // namespace imbrel
