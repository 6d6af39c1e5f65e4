// Windows bitmaps and PNM pages through Leptonica. The size is taken from
// the header and checked with Picture::SizeAccepted before Leptonica
// decodes anything; its picture, of whatever depth, then comes into ours
// as 24-bit colour.
#include <leptonica/allheaders.h>

#include <memory>
#include <mutex>
#include <string>

#include "controls/formimage/logic/picture_readers.h"

namespace plenvo {

namespace {

struct PixFree {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixFree>;

const l_uint8* Data(std::string_view bytes) { return reinterpret_cast<const l_uint8*>(bytes.data()); }

// Damaged pictures are the page's business, not the console's.
void QuietLeptonica() {
    static std::once_flag once;
    std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

// `swapRedBlue`: Leptonica reads the bytes of a 32-bit bitmap (blue,
// green, red, unused) as red, green, blue.
Decoded Convert(std::string_view bytes, int64_t width, int64_t height, bool swapRedBlue = false) {
    if (width <= 0 || height <= 0) return Malformed();
    if (!Picture::SizeAccepted(width, height)) return TooLarge(width, height);
    PixPtr pix(pixReadMem(Data(bytes), bytes.size()));
    if (!pix || pixGetWidth(pix.get()) != width || pixGetHeight(pix.get()) != height) return Malformed();
    PixPtr colour(pixConvertTo32(pix.get()));
    pix.reset();
    if (!colour) return Malformed();
    Decoded result{DecodeStatus::Ok, Picture::Unfilled(static_cast<int>(width), static_cast<int>(height)), width,
                   height};
    if (result.picture.IsEmpty()) return Malformed();
    uint32_t* pixels = result.picture.MutablePixels();
    const l_uint32* rows = pixGetData(colour.get());
    const size_t wpl = static_cast<size_t>(pixGetWpl(colour.get()));
    // Leptonica keeps red, green, blue and alpha from the top byte down.
    for (int64_t y = 0; y < height; ++y) {
        const l_uint32* source = rows + static_cast<size_t>(y) * wpl;
        uint32_t* target = pixels + static_cast<size_t>(y) * result.picture.StrideWords();
        for (int64_t x = 0; x < width; ++x) {
            const uint32_t rgb = source[x] >> 8;
            target[x] = swapRedBlue ? (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16 : rgb;
        }
    }
    return result;
}

int64_t Le32(std::string_view b, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(value);
}

}  // namespace

// Leptonica's own look at a bitmap's header decodes the whole of it, so
// the two sizes are taken from the fixed header here (a height below 0
// marks rows stored top down).
Decoded DecodeBmp(std::string_view bytes) {
    QuietLeptonica();
    constexpr size_t kWidthAt = 18, kHeightAt = 22, kBitsAt = 28;
    if (bytes.size() < kBitsAt + 2) return Malformed();
    const int64_t width = Le32(bytes, kWidthAt), height = Le32(bytes, kHeightAt);
    const bool wide = static_cast<uint8_t>(bytes[kBitsAt]) == 32 && bytes[kBitsAt + 1] == 0;
    return Convert(bytes, width, height < 0 ? -height : height, wide);
}

Decoded DecodePnm(std::string_view bytes) {
    QuietLeptonica();
    // Leptonica takes no fewer than 12 bytes, and a few pixels of bits hold
    // fewer; blanks behind the last row change nothing.
    std::string padded;
    if (bytes.size() < 12) {
        padded.assign(bytes);
        padded.resize(12, '\n');
        bytes = padded;
    }
    l_int32 format = 0, width = 0, height = 0, bits = 0, samples = 0, mapped = 0;
    if (pixReadHeaderMem(Data(bytes), bytes.size(), &format, &width, &height, &bits, &samples, &mapped) != 0 ||
        format != IFF_PNM) {
        return Malformed();
    }
    return Convert(bytes, width, height);
}

}  // namespace plenvo
