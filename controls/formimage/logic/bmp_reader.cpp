// Windows bitmaps (the pad writes its signature picture as one). Every
// length is checked against the bytes there before it is used, and the
// rows the header promises must all be in the file before the picture is
// made.
#include <array>
#include <cstring>

#include "controls/formimage/logic/picture_readers.h"

namespace plenvo {

namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

uint32_t U16(std::string_view b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t U32(std::string_view b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// One colour channel of a masked 16- or 32-bit pixel, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit Channel(uint32_t m = 0) : mask(m) {
        if (!mask) return;
        while (!((mask >> shift) & 1)) ++shift;
        max = mask >> shift;
    }
    uint32_t Of(uint32_t pixel) const { return max ? ((pixel & mask) >> shift) * 255 / max : 0; }
};

struct Layout {
    int64_t width = 0, height = 0;
    bool topDown = false;
    uint32_t bits = 0;
    size_t pixels = 0;                 // offset of the first stored row
    std::array<uint32_t, 256> palette{};  // 0x00RRGGBB
    Channel red, green, blue;
};

// The size is checked as soon as the header has given it.
DecodeStatus ReadLayout(std::string_view b, Layout* l) {
    constexpr DecodeStatus kBad = DecodeStatus::Malformed;
    if (b.size() < kFileHeader + 12 || b[0] != 'B' || b[1] != 'M') return kBad;
    l->pixels = U32(b, 10);
    const size_t info = U32(b, kFileHeader);
    if (info < 12 || info > b.size() - kFileHeader) return kBad;
    const size_t at = kFileHeader;
    uint32_t compression = kRgb, colours = 0;
    size_t paletteEntry = 4;
    if (info == 12) {  // the old core header: 16-bit sizes, 3-byte palette entries
        l->width = U16(b, at + 4);
        l->height = U16(b, at + 6);
        l->bits = U16(b, at + 10);
        paletteEntry = 3;
    } else {
        if (info < 40) return kBad;
        l->width = static_cast<int32_t>(U32(b, at + 4));
        const int32_t height = static_cast<int32_t>(U32(b, at + 8));
        l->topDown = height < 0;
        l->height = height < 0 ? -static_cast<int64_t>(height) : height;
        l->bits = U16(b, at + 14);
        compression = U32(b, at + 16);
        colours = U32(b, at + 32);
    }
    if (l->width <= 0 || l->height <= 0) return kBad;
    if (!Picture::SizeAccepted(l->width, l->height)) return DecodeStatus::TooLarge;
    size_t tables = kFileHeader + info;
    if (compression == kBitFields || compression == kAlphaBitFields) {
        if (l->bits != 16 && l->bits != 32) return kBad;
        // Masks follow a plain 40-byte header; later headers hold them.
        const size_t masks = info == 40 ? tables : at + 40;
        if (masks + 12 > b.size()) return kBad;
        l->red = Channel(U32(b, masks));
        l->green = Channel(U32(b, masks + 4));
        l->blue = Channel(U32(b, masks + 8));
        if (info == 40) tables += compression == kAlphaBitFields ? 16 : 12;
    } else if (compression != kRgb) {
        return kBad;  // run-length and embedded formats are not read
    } else if (l->bits == 16) {
        l->red = Channel(0x7C00);
        l->green = Channel(0x03E0);
        l->blue = Channel(0x001F);
    } else if (l->bits == 32) {
        l->red = Channel(0xFF0000);
        l->green = Channel(0xFF00);
        l->blue = Channel(0xFF);
    }
    if (l->bits == 1 || l->bits == 4 || l->bits == 8) {
        const size_t count = colours ? colours : size_t{1} << l->bits;
        if (count > 256) return kBad;
        if (tables + count * paletteEntry > b.size()) return kBad;
        for (size_t i = 0; i < count; ++i) {
            const size_t e = tables + i * paletteEntry;
            l->palette[i] = U16(b, e) | static_cast<uint32_t>(static_cast<uint8_t>(b[e + 2])) << 16;
        }
    } else if (l->bits != 16 && l->bits != 24 && l->bits != 32) {
        return kBad;
    }
    return DecodeStatus::Ok;
}

void DecodeRow(const Layout& l, const uint8_t* in, uint32_t* out) {
    for (int64_t x = 0; x < l.width; ++x) {
        uint32_t rgb = 0;
        switch (l.bits) {
            case 1:
                rgb = l.palette[(in[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                rgb = l.palette[(in[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
                break;
            case 8:
                rgb = l.palette[in[x]];
                break;
            case 24:
                rgb = in[x * 3] | in[x * 3 + 1] << 8 | static_cast<uint32_t>(in[x * 3 + 2]) << 16;
                break;
            case 16:
            case 32: {
                uint32_t pixel = 0;
                std::memcpy(&pixel, in + x * (l.bits / 8), l.bits / 8);  // little-endian, as stored
                rgb = l.red.Of(pixel) << 16 | l.green.Of(pixel) << 8 | l.blue.Of(pixel);
                break;
            }
        }
        out[x] = rgb;
    }
}

}  // namespace

Decoded DecodeBmp(std::string_view bytes) {
    Layout l;
    switch (ReadLayout(bytes, &l)) {
        case DecodeStatus::Ok:
            break;
        case DecodeStatus::TooLarge:
            return TooLarge(l.width, l.height);
        case DecodeStatus::Malformed:
            return Malformed();
    }
    // Every row must be there (the last one may lack its padding).
    const size_t stride = static_cast<size_t>((l.width * l.bits + 31) / 32 * 4);
    const size_t last = static_cast<size_t>((l.width * l.bits + 7) / 8);
    if (l.pixels > bytes.size()) return Malformed();
    const size_t available = bytes.size() - l.pixels;
    if (available < last || (available - last) / stride < static_cast<size_t>(l.height - 1)) return Malformed();
    Decoded result{DecodeStatus::Ok, Picture::Unfilled(static_cast<int>(l.width), static_cast<int>(l.height)),
                   l.width, l.height};
    if (result.picture.IsEmpty()) return Malformed();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data()) + l.pixels;
    uint32_t* pixels = result.picture.MutablePixels();
    for (int64_t y = 0; y < l.height; ++y) {
        const int64_t stored = l.topDown ? y : l.height - 1 - y;
        DecodeRow(l, data + static_cast<size_t>(stored) * stride, pixels + y * result.picture.StrideWords());
    }
    return result;
}

}  // namespace plenvo
