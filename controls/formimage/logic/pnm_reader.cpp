// Binary PNM pages: P4 (one bit a pixel, 1 = black), P5 (gray) and P6
// (colour) with a largest value up to 255. The header's numbers are read
// with a bound, and all the rows must be there before the picture is made.
#include "controls/formimage/logic/picture_readers.h"

namespace plenvo {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A number of the header after blanks and comments; false past `limit`.
bool ReadNumber(std::string_view b, size_t* at, int64_t limit, int64_t* value) {
    while (*at < b.size()) {
        if (IsBlank(b[*at])) {
            ++*at;
        } else if (b[*at] == '#') {
            while (*at < b.size() && b[*at] != '\n') ++*at;
        } else {
            break;
        }
    }
    int64_t number = 0;
    size_t digits = 0;
    while (*at < b.size() && b[*at] >= '0' && b[*at] <= '9') {
        number = number * 10 + (b[*at] - '0');
        if (number > limit) return false;
        ++*at;
        ++digits;
    }
    *value = number;
    return digits > 0;
}

}  // namespace

Decoded DecodePnm(std::string_view b) {
    if (b.size() < 3 || b[0] != 'P' || (b[1] != '4' && b[1] != '5' && b[1] != '6')) return Malformed();
    const char kind = b[1];
    size_t at = 2;
    int64_t width = 0, height = 0, maxValue = 1;
    constexpr int64_t kLargestSide = 1 << 30;  // more than any cap; only keeps the numbers small
    if (!ReadNumber(b, &at, kLargestSide, &width) || !ReadNumber(b, &at, kLargestSide, &height)) return Malformed();
    if (kind != '4' && !ReadNumber(b, &at, 65535, &maxValue)) return Malformed();
    if (at >= b.size() || !IsBlank(b[at]) || width <= 0 || height <= 0 || maxValue < 1) return Malformed();
    ++at;  // the one blank before the pixels
    if (!Picture::SizeAccepted(width, height)) return TooLarge(width, height);
    if (maxValue > 255) return Malformed();  // 16-bit samples are not read
    const size_t stride = kind == '4' ? static_cast<size_t>((width + 7) / 8)
                                      : static_cast<size_t>(width) * (kind == '6' ? 3 : 1);
    if ((b.size() - at) / stride < static_cast<size_t>(height)) return Malformed();
    Decoded result{DecodeStatus::Ok, Picture::Unfilled(static_cast<int>(width), static_cast<int>(height)), width,
                   height};
    if (result.picture.IsEmpty()) return Malformed();
    const auto* data = reinterpret_cast<const uint8_t*>(b.data()) + at;
    const auto top = static_cast<uint32_t>(maxValue);
    auto scale = [top](uint32_t v) { return top == 255 ? v : (v > top ? top : v) * 255 / top; };
    uint32_t* pixels = result.picture.MutablePixels();
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* in = data + static_cast<size_t>(y) * stride;
        uint32_t* out = pixels + y * result.picture.StrideWords();
        if (kind == '6') {
            for (int64_t x = 0; x < width; ++x, in += 3) out[x] = scale(in[0]) << 16 | scale(in[1]) << 8 | scale(in[2]);
        } else if (kind == '5') {
            for (int64_t x = 0; x < width; ++x) out[x] = scale(in[x]) * 0x010101u;
        } else {
            for (int64_t x = 0; x < width; ++x) out[x] = (in[x / 8] >> (7 - x % 8)) & 1 ? 0 : 0xFFFFFF;
        }
    }
    return result;
}

}  // namespace plenvo
