// Windows bitmaps and PNM pages through Leptonica. The size is taken from
// the header and checked with Picture::SizeAccepted before Leptonica
// decodes anything; its picture, of whatever depth, then comes into ours
// as 24-bit colour.
#include <leptonica/allheaders.h>

#include <algorithm>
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

uint32_t LeBytes(std::string_view b, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return value;
}

int64_t Le32(std::string_view b, size_t at) { return static_cast<int32_t>(LeBytes(b, at, 4)); }
int64_t Le16(std::string_view b, size_t at) { return LeBytes(b, at, 2); }

std::string Le(uint32_t value, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

constexpr size_t kInfoHeaderAt = 14;
constexpr uint32_t kCoreHeaderBytes = 12;

// The oldest bitmaps have a 12-byte header (16-bit sizes, no compression,
// three bytes to a palette entry), which Leptonica does not read: the same
// picture told with the 40-byte header, the rows as they were.
Decoded DecodeCoreBmp(std::string_view bytes) {
    constexpr size_t kPaletteAt = kInfoHeaderAt + kCoreHeaderBytes;
    if (bytes.size() < kPaletteAt) return Malformed();
    const int64_t width = Le16(bytes, 18), height = Le16(bytes, 20);
    const uint32_t planes = LeBytes(bytes, 22, 2), bits = LeBytes(bytes, 24, 2), rowsAt = LeBytes(bytes, 10, 4);
    if (width <= 0 || height <= 0) return Malformed();
    if (!Picture::SizeAccepted(width, height)) return TooLarge(width, height);
    if (rowsAt < kPaletteAt || rowsAt > bytes.size()) return Malformed();
    const uint32_t entries = bits <= 8 ? std::min<uint32_t>((rowsAt - kPaletteAt) / 3, 1u << bits) : 0;
    std::string palette;
    for (uint32_t i = 0; i < entries; ++i) palette.append(bytes.substr(kPaletteAt + size_t{i} * 3, 3)) += '\0';
    const std::string_view rows = bytes.substr(rowsAt);
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size());
    const uint32_t rowBytes = static_cast<uint32_t>(rows.size());
    std::string told = "BM" + Le(offset + rowBytes, 4) + Le(0, 4) + Le(offset, 4) + Le(40, 4) +
                       Le(static_cast<uint32_t>(width), 4) + Le(static_cast<uint32_t>(height), 4) + Le(planes, 2) +
                       Le(bits, 2) + Le(0, 4) + Le(rowBytes, 4) + Le(2835, 4) + Le(2835, 4) + Le(entries, 4) +
                       Le(0, 4) + palette;
    told.append(rows);
    return Convert(told, width, height);
}

}  // namespace

// Leptonica's own look at a bitmap's header decodes the whole of it, so
// the two sizes are taken from the fixed header here (a height below 0
// marks rows stored top down; the 12-byte header has its own).
Decoded DecodeBmp(std::string_view bytes) {
    QuietLeptonica();
    constexpr size_t kWidthAt = 18, kHeightAt = 22, kBitsAt = 28;
    if (bytes.size() >= kInfoHeaderAt + 4 && LeBytes(bytes, kInfoHeaderAt, 4) == kCoreHeaderBytes) {
        return DecodeCoreBmp(bytes);
    }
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
    if (width <= 0 || height <= 0) return Malformed();
    if (!Picture::SizeAccepted(width, height)) return TooLarge(width, height);
    // The header says how many bytes its rows take: a file shorter than that
    // is refused before Leptonica makes a picture of the size it promises.
    const int64_t rowBytes = (int64_t{width} * bits * samples + 7) / 8;
    if (rowBytes * height > static_cast<int64_t>(bytes.size())) return Malformed();
    return Convert(bytes, width, height);
}

}  // namespace plenvo
