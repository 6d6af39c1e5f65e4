// The image formats the control reads, each without the toolkit: JPEG
// (libjpeg-turbo), PNG (libpng), and the plain ones it reads itself (BMP,
// GIF, binary PNM). Each reader takes the size from the image's header, checks
// it with Picture::SizeAccepted before it allocates any pixels, and decodes
// straight into the picture's rows.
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
// Uncompressed bitmaps of 1, 4, 8, 24 and 32 bits (and 16 and 32 bits with
// colour masks), bottom-up or top-down; compressed ones are refused.
Decoded DecodeBmp(std::string_view bytes);
// P5 (gray) and P6 (colour) with a largest value up to 255, P4 (bits).
Decoded DecodePnm(std::string_view bytes);
// The first image, on the file's logical screen.
Decoded DecodeGif(std::string_view bytes);

// Helpers the readers share.
inline Decoded TooLarge(int64_t width, int64_t height) { return {DecodeStatus::TooLarge, Picture(), width, height}; }
inline Decoded Malformed() { return {}; }

}  // namespace plenvo
