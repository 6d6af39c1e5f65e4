#include "scanner/image/jpeg_codec.h"

#include <leptonica/allheaders.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/shared/jpeg/jpeg.h"

namespace imbrel {
namespace {

// Leptonica's 32-bit pixels are words 0xRRGGBBAA, its 8-bit pixels bytes
// in big-endian word order: in memory, on a little-endian machine, a
// colour pixel is A, B, G, R and the gray bytes of a word are reversed.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr orvo::jpeg::Layout kPixelLayout = orvo::jpeg::Layout::Xbgr;
constexpr bool kSwapGrayWords = true;
#else
constexpr orvo::jpeg::Layout kPixelLayout = orvo::jpeg::Layout::Rgbx;
constexpr bool kSwapGrayWords = false;
#endif

void SwapGrayWords(l_uint32* row, int wpl) {
    for (int i = 0; i < wpl; ++i) row[i] = __builtin_bswap32(row[i]);
}

// CMYK rows (as the file holds them) into RGB words in place, as
// Leptonica's reader converts them: files with the APP14 marker store the
// inks inverted; in others only black is taken as stored.
void CmykToRgb(Pix* pix, bool adobe) {
    const int w = pixGetWidth(pix);
    const int h = pixGetHeight(pix);
    const int wpl = pixGetWpl(pix);
    l_uint32* pixels = pixGetData(pix);
    for (int y = 0; y < h; ++y) {
        l_uint32* row = pixels + static_cast<size_t>(y) * wpl;
        const auto* cmyk = reinterpret_cast<const uint8_t*>(row);
        for (int x = 0; x < w; ++x, cmyk += 4) {
            const l_int32 k = cmyk[3];
            auto ink = [&](uint8_t stored) { return (adobe ? stored : 255 - stored) * k / 255; };
            const l_int32 r = ink(cmyk[0]), g = ink(cmyk[1]), b = ink(cmyk[2]);
            composeRGBPixel(r, g, b, row + x);
        }
    }
}

// Rows of an 8-bit page in byte order (a copy with its words swapped where
// the machine needs it) or of a 32-bit page in place.
class PixRows final : public orvo::jpeg::RowSource {
public:
    explicit PixRows(Pix* pix)
        : pixels_(pixGetData(pix)), wpl_(pixGetWpl(pix)), gray_(pixGetDepth(pix) == 8 && kSwapGrayWords) {
        if (gray_) row_.resize(static_cast<size_t>(wpl_));
    }
    const unsigned char* Row(int y) override {
        const l_uint32* line = pixels_ + static_cast<size_t>(y) * wpl_;
        if (!gray_) return reinterpret_cast<const unsigned char*>(line);
        std::memcpy(row_.data(), line, row_.size() * sizeof(l_uint32));
        SwapGrayWords(row_.data(), wpl_);
        return reinterpret_cast<const unsigned char*>(row_.data());
    }

private:
    const l_uint32* pixels_;
    int wpl_;
    bool gray_;
    std::vector<l_uint32> row_;
};

}  // namespace

bool DecodeJpegPix(const uint8_t* data, size_t size, long long maxPixels, Pix** pix, std::string* error) {
    *pix = nullptr;
    orvo::jpeg::Reader reader(std::string_view(reinterpret_cast<const char*>(data), size),
                              {.maxPixels = maxPixels, .keepComment = true});
    if (!reader.ReadHeader()) {
        *error = reader.Error();
        return false;
    }
    const orvo::jpeg::Header& header = reader.header();
    const bool gray = header.colour == orvo::jpeg::Colour::Gray;
    const bool cmyk = header.colour == orvo::jpeg::Colour::Cmyk;
    // Every row is written below, so the page is not cleared first.
    Pix* image = pixCreateNoInit(header.width, header.height, gray ? 8 : 32);
    if (!image) {
        *error = "no memory for the image";
        return false;
    }
    if (!gray) pixSetSpp(image, 3);
    pixSetInputFormat(image, IFF_JFIF_JPEG);
    const int wpl = pixGetWpl(image);
    const orvo::jpeg::Layout layout = gray ? orvo::jpeg::Layout::Gray : cmyk ? orvo::jpeg::Layout::Cmyk : kPixelLayout;
    if (!reader.Read(layout, reinterpret_cast<unsigned char*>(pixGetData(image)), static_cast<std::ptrdiff_t>(wpl) * 4)) {
        pixDestroy(&image);
        *error = reader.Error();
        return false;
    }
    if (gray) {
        // The bytes past the width are the row's padding, cleared as a
        // fresh Leptonica page has it.
        const size_t rowBytes = static_cast<size_t>(wpl) * 4;
        l_uint32* pixels = pixGetData(image);
        for (int y = 0; y < header.height; ++y) {
            l_uint32* row = pixels + static_cast<size_t>(y) * wpl;
            std::memset(reinterpret_cast<uint8_t*>(row) + header.width, 0, rowBytes - static_cast<size_t>(header.width));
            if (kSwapGrayWords) SwapGrayWords(row, wpl);
        }
    }
    if (cmyk) CmykToRgb(image, header.adobe);
    // The resolution and the first comment, as Leptonica's reader keeps them.
    if (header.densityUnit == 1) {
        pixSetResolution(image, header.xDensity, header.yDensity);
    } else if (header.densityUnit == 2) {
        pixSetResolution(image, static_cast<l_int32>(header.xDensity * 2.54f + 0.5f),
                         static_cast<l_int32>(header.yDensity * 2.54f + 0.5f));
    }
    if (!header.comment.empty()) pixSetText(image, header.comment.c_str());
    *pix = image;
    return true;
}

bool EncodeJpegPix(Pix* pix, int quality, std::string* out) {
    out->clear();
    const int depth = pix ? pixGetDepth(pix) : 0;
    if ((depth != 8 && depth != 32) || pixGetColormap(pix)) return false;
    PixRows rows(pix);
    const orvo::jpeg::Picture picture{pixGetWidth(pix), pixGetHeight(pix),
                                      depth == 8 ? orvo::jpeg::Layout::Gray : kPixelLayout, &rows};
    return orvo::jpeg::Encode(picture, {.quality = quality, .xDpi = pixGetXRes(pix), .yDpi = pixGetYRes(pix),
                                        .comment = pixGetText(pix)},
                              out);
}

}  // namespace imbrel
