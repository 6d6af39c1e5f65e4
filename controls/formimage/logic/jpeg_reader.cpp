// JPEG pages and signatures through the platform's bounded decoder,
// decoded straight into the picture's rows in its own byte order (blue,
// green, red, unused).
#include <cstddef>

#include "controls/formimage/logic/picture_readers.h"
#include "platform/shared/jpeg/jpeg.h"

namespace plenvo {

namespace {

// CMYK rows as the file holds them into the picture's pixels in place.
// Files with the APP14 marker store the inks inverted.
void CmykToBgrx(uint32_t* pixels, int width, int height, size_t strideWords, bool inverted) {
    for (int y = 0; y < height; ++y) {
        auto* pixel = reinterpret_cast<unsigned char*>(pixels + y * strideWords);
        for (int x = 0; x < width; ++x, pixel += 4) {
            const unsigned c = inverted ? pixel[0] : 255 - pixel[0], m = inverted ? pixel[1] : 255 - pixel[1];
            const unsigned yellow = inverted ? pixel[2] : 255 - pixel[2], k = inverted ? pixel[3] : 255 - pixel[3];
            pixel[0] = static_cast<unsigned char>(yellow * k / 255);
            pixel[1] = static_cast<unsigned char>(m * k / 255);
            pixel[2] = static_cast<unsigned char>(c * k / 255);
            pixel[3] = 0;
        }
    }
}

}  // namespace

Decoded DecodeJpeg(std::string_view bytes) {
    // Data that ends early makes the picture a damaged one rather than a
    // page with a grey tail.
    orvo::jpeg::Reader reader(bytes, {.maxPixels = Picture::kMaxPixels, .wholeOnly = true});
    const bool read = reader.ReadHeader();
    const orvo::jpeg::Header& header = reader.header();
    if (!read && reader.problem() != orvo::jpeg::Problem::TooLarge) return Malformed();
    if (!read || !Picture::SizeAccepted(header.width, header.height)) return TooLarge(header.width, header.height);
    Decoded result{DecodeStatus::Ok, Picture::Unfilled(header.width, header.height), header.width, header.height};
    if (result.picture.IsEmpty()) return Malformed();
    const bool cmyk = header.colour == orvo::jpeg::Colour::Cmyk;
    uint32_t* pixels = result.picture.MutablePixels();
    const size_t stride = result.picture.StrideWords();
    if (!reader.Read(cmyk ? orvo::jpeg::Layout::Cmyk : orvo::jpeg::Layout::Bgrx,
                     reinterpret_cast<unsigned char*>(pixels), static_cast<std::ptrdiff_t>(stride * 4))) {
        return Malformed();
    }
    if (cmyk) CmykToBgrx(pixels, header.width, header.height, stride, header.adobe);
    return result;
}

}  // namespace plenvo
