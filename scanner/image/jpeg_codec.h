// JPEG pages between the platform's bounded codec (platform/shared/jpeg) and
// Leptonica's pixel rows: decoding writes into a page allocated without
// clearing it, encoding reads the rows in place and writes into the output
// string without a second copy. The results are those of Leptonica's own
// JPEG reader and writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Pix;

namespace imbrel {

// An 8-bit gray or 32-bit RGB (3 samples) Leptonica image of `size` bytes
// of JPEG into *pix; null with *error when the bytes cannot be decoded,
// when its header promises more than `maxPixels` (refused before its pixels
// are allocated) or when it is a progressive file of too many scans.
bool DecodeJpegPix(const uint8_t* data, size_t size, long long maxPixels, Pix** pix, std::string* error);

// An 8-bit (no colour map) or 32-bit image as baseline JPEG at `quality`
// (1-100), with the image's resolution and text as Leptonica writes them.
bool EncodeJpegPix(Pix* pix, int quality, std::string* out);

}  // namespace imbrel
