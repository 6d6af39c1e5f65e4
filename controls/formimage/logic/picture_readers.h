// The image formats the control reads, each through a library and without
// the toolkit: JPEG (libjpeg-turbo), PNG (libpng), GIF (giflib), BMP and PNM
// (Leptonica). Each reader takes the size from the image's header and
// checks it with Picture::SizeAccepted before any pixels are decoded.
#pragma once

#include <cstdint>
#include <string_view>

#include "controls/formimage/logic/picture.h"

namespace plenvo {

enum class DecodeStatus {
    Ok,
    Malformed,  // not an image of the format, cut short, or damaged
    TooLarge,   // the header promises more pixels than a picture may have
};

struct Decoded {
    DecodeStatus status = DecodeStatus::Malformed;
    Picture picture;                 // when Ok
    int64_t width = 0, height = 0;   // as the header says (TooLarge too)
};

Decoded DecodeJpeg(std::string_view bytes);
Decoded DecodePng(std::string_view bytes);
// Uncompressed bitmaps as Leptonica reads them (1, 2, 4, 8, 24 and 32 bits,
// bottom-up or top-down); compressed ones and colour masks are refused.
Decoded DecodeBmp(std::string_view bytes);
// PNM pages, binary and plain, as Leptonica reads them.
Decoded DecodePnm(std::string_view bytes);
// The first image, on the file's logical screen.
Decoded DecodeGif(std::string_view bytes);

// Helpers the readers share.
inline Decoded TooLarge(int64_t width, int64_t height) { return {DecodeStatus::TooLarge, Picture(), width, height}; }
inline Decoded Malformed() { return {}; }

}  // namespace plenvo
