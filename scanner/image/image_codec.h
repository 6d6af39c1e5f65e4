// Encoding and decoding page images.
//
// Stored pages: 8- and 24-bit pages as baseline JPEG (kStoredJpegQuality),
// 1-bit pages as 1-bit PNG. The decoder reads JPEG, PNG and binary PNM
// (P4, P5, P6), told apart by their first bytes; anything else, and any
// image above kMaxDecodedPixels, is refused before pixels are allocated.
#pragma once

#include <string>

#include "scanner/image/page_image.h"

namespace imbrel {

enum class ImageFormat { Unknown, Jpeg, Png, Pnm };

constexpr int kStoredJpegQuality = 80;   // pages inside documents
constexpr int kExportJpegQuality = 95;   // single pages handed to PDF writers
constexpr long long kMaxDecodedPixels = 64LL * 1024 * 1024;

ImageFormat DetectImageFormat(const std::string& bytes);

// While set, every header read, decode and encode below fails, as each
// does when the image library cannot be used; tests show with it what a
// document keeps then.
void SetCodecUnavailable(bool unavailable);

// The document's page encoding: PNG for 1-bit, JPEG otherwise.
bool EncodeStored(const PageImage& image, std::string* out);

// JPEG at the given quality (1-100); a 1-bit page is written as 8-bit gray.
bool EncodeJpeg(const PageImage& image, int quality, std::string* out);

bool EncodePng(const PageImage& image, std::string* out);

// Binary PNM: P4 for 1-bit, P5 for 8-bit, P6 for 24-bit.
bool EncodePnm(const PageImage& image, std::string* out);

// What an image's header promises, read without decoding its pixels.
struct ImageHeader {
    int width = 0;
    int height = 0;
    long long Pixels() const { return static_cast<long long>(width) * height; }
};
// False, with *error, when the bytes are no image the decoder reads or
// promise more than kMaxDecodedPixels.
bool ReadImageHeader(const std::string& bytes, ImageHeader* header, std::string* error = nullptr);

// Decodes to a 1-, 8- or 24-bit page (palettes and other depths are
// converted). On failure *out is empty and *error says why.
bool DecodeImage(const std::string& bytes, PageImage* out, std::string* error = nullptr);

bool LoadImageFile(const std::string& path, PageImage* out, std::string* error = nullptr);

// Written atomically; the format from the extension (.jpg/.jpeg, .png,
// .pnm/.pbm/.pgm/.ppm), else the stored encoding.
bool SaveImageFile(const std::string& path, const PageImage& image);

}  // namespace imbrel
