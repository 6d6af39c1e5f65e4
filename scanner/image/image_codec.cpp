/*
 * Turns page images into bytes and back through Leptonica, with JPEG going through the bounded
 * codec in jpeg_codec. Decoding first looks at the leading bytes, then either hands JPEG to
 * DecodeJpegPix, which applies the pixel limit itself, or reads the header, checks the limit and
 * only then decodes and normalises the depth. SaveImageFile picks among the PNG, PNM and JPEG
 * encoders by extension. The flag set by SetCodecUnavailable makes every encoder, header read and
 * decode fail early.
 */
#include "scanner/image/image_codec.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/helpers/paths.h"
#include "platform/helpers/text.h"
#include "scanner/image/jpeg_codec.h"
#include "scanner/image/leptonica_setup.h"

namespace imbrel {
namespace {

// Takes over a buffer Leptonica allocated, copying it into *out and freeing it in every case; a
// failed status that still returned a buffer frees it and leaves *out empty.
bool TakeBuffer(l_uint8* data, size_t size, l_ok result, std::string* out) {
    if (result != 0 || !data) {
        if (data) lept_free(data);
        out->clear();
        return false;
    }
    out->assign(reinterpret_cast<const char*>(data), size);
    lept_free(data);
    return true;
}

// Leptonica hands back palettes, 2/4/16-bit gray and RGBA as they are in the
// file; pages only know 1, 8 and 24 bits.
Pix* NormalizeDepth(Pix* pix) {
    // Consumes pix: each conversion destroys its input, so the caller keeps only the returned
    // picture, and a null input or a failed conversion gives null.
    if (!pix) return nullptr;
    Pix* result = pix;
    if (pixGetColormap(result)) {
        Pix* plain = pixRemoveColormap(result, REMOVE_CMAP_BASED_ON_SRC);
        pixDestroy(&result);
        result = plain;
        if (!result) return nullptr;
    }
    int depth = pixGetDepth(result);
    if (depth == 32) {
        // Marked as three samples, so writers treat it as RGB and ignore its fourth byte.
        pixSetSpp(result, 3);
        return result;
    }
    if (depth == 1 || depth == 8) return result;
    // 24-bit pictures widen to 32-bit RGB; 2-, 4- and 16-bit ones become 8-bit gray without a
    // palette.
    Pix* gray = depth == 24 ? pixConvertTo32(result) : pixConvertTo8(result, 0);
    pixDestroy(&result);
    if (gray && pixGetDepth(gray) == 32) pixSetSpp(gray, 3);
    return gray;
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::atomic<bool> codecUnavailable{false};

// True, with *error, when the codec is made unavailable.
bool Unavailable(std::string* error = nullptr) {
    if (!codecUnavailable.load()) return false;
    SetError(error, "the image library cannot be used");
    return true;
}

}  // namespace

void SetCodecUnavailable(bool unavailable) { codecUnavailable = unavailable; }

ImageFormat DetectImageFormat(const std::string& bytes) {
    auto starts = [&](const char* magic, size_t n) {
        return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3)) return ImageFormat::Jpeg;
    if (starts("\x89PNG\r\n\x1A\n", 8)) return ImageFormat::Png;
    if (starts("P4", 2) || starts("P5", 2) || starts("P6", 2)) return ImageFormat::Pnm;
    return ImageFormat::Unknown;
}

bool EncodeStored(const PageImage& image, std::string* out) {
    if (image.BitsPerPixel() == 1) return EncodePng(image, out);
    return EncodeJpeg(image, kStoredJpegQuality, out);
}

bool EncodeJpeg(const PageImage& image, int quality, std::string* out) {
    EnsureLeptonicaQuiet();
    out->clear();
    if (image.IsEmpty() || Unavailable()) return false;
    // Out-of-range qualities are pinned: 0 becomes 1 and 150 becomes 100.
    quality = std::clamp(quality, 1, 100);
    Pix* source = image.Raw();
    Pix* gray = nullptr;
    if (image.BitsPerPixel() == 1) {
        // A 1-bit page becomes a temporary 8-bit copy, with pixel 0 mapped to 255 and 1 to 0; the
        // copy is destroyed after encoding, while any other page is read in place.
        gray = pixConvert1To8(nullptr, source, 255, 0);
        if (!gray) return false;
        source = gray;
    }
    const bool ok = EncodeJpegPix(source, quality, out);
    if (gray) pixDestroy(&gray);
    return ok;
}

bool EncodePng(const PageImage& image, std::string* out) {
    EnsureLeptonicaQuiet();
    out->clear();
    if (image.IsEmpty() || Unavailable()) return false;
    l_uint8* data = nullptr;
    size_t size = 0;
    l_ok result = pixWriteMemPng(&data, &size, image.Raw(), 0.0f);
    return TakeBuffer(data, size, result, out);
}

bool EncodePnm(const PageImage& image, std::string* out) {
    EnsureLeptonicaQuiet();
    out->clear();
    if (image.IsEmpty() || Unavailable()) return false;
    l_uint8* data = nullptr;
    size_t size = 0;
    l_ok result = pixWriteMemPnm(&data, &size, image.Raw());
    return TakeBuffer(data, size, result, out);
}

bool ReadImageHeader(const std::string& bytes, ImageHeader* header, std::string* error) {
    EnsureLeptonicaQuiet();
    *header = ImageHeader{};
    if (Unavailable(error)) return false;
    // Only the three recognised formats reach Leptonica's header reader.
    if (DetectImageFormat(bytes) == ImageFormat::Unknown) {
        SetError(error, "not a JPEG, PNG or binary PNM image");
        return false;
    }
    auto data = reinterpret_cast<const l_uint8*>(bytes.data());
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
    if (pixReadHeaderMem(data, bytes.size(), &format, &w, &h, &bps, &spp, &cmap) != 0 || w <= 0 ||
        h <= 0) {
        SetError(error, "unreadable image header");
        return false;
    }
    // Multiplied in 64 bits so width times height cannot wrap: 8192 x 8192 equals the limit and
    // passes, 8193 x 8192 is refused.
    if (static_cast<long long>(w) * h > kMaxDecodedPixels) {
        SetError(error, "image too large");
        return false;
    }
    header->width = w;
    header->height = h;
    return true;
}

bool DecodeImage(const std::string& bytes, PageImage* out, std::string* error) {
    // Freed first, so *out is empty on every failure path below.
    out->Free();
    if (Unavailable(error)) return false;
    // JPEG skips the header check here because DecodeJpegPix applies kMaxDecodedPixels itself
    // before allocating.
    if (DetectImageFormat(bytes) == ImageFormat::Jpeg) {
        EnsureLeptonicaQuiet();
        Pix* pix = nullptr;
        std::string why;
        if (!DecodeJpegPix(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kMaxDecodedPixels, &pix, &why)) {
            SetError(error, why);
            return false;
        }
        *out = PageImage(pix);
        return true;
    }
    ImageHeader header;
    if (!ReadImageHeader(bytes, &header, error)) return false;
    auto data = reinterpret_cast<const l_uint8*>(bytes.data());
    // A failed read gives null, which NormalizeDepth passes through to the error below.
    Pix* pix = NormalizeDepth(pixReadMem(data, bytes.size()));
    if (!pix) {
        SetError(error, "image data could not be decoded");
        return false;
    }
    *out = PageImage(pix);
    return true;
}

bool LoadImageFile(const std::string& path, PageImage* out, std::string* error) {
    std::string bytes;
    if (!orvo::paths::ReadFile(path, &bytes)) {
        // Emptied as DecodeImage would, so a read failure also leaves *out empty.
        out->Free();
        SetError(error, "cannot read " + path);
        return false;
    }
    return DecodeImage(bytes, out, error);
}

bool SaveImageFile(const std::string& path, const PageImage& image) {
    // Lower-cased so the extension test ignores case: "Scan.JPG" is written as JPEG at export
    // quality, while "page.tif" falls through to the stored encoding.
    const std::string lower = orvo::text::Lower(path);
    auto ends = [&](const char* ext) {
        size_t n = std::strlen(ext);
        return lower.size() >= n && lower.compare(lower.size() - n, n, ext) == 0;
    };
    std::string bytes;
    bool ok;
    if (ends(".jpg") || ends(".jpeg"))
        ok = EncodeJpeg(image, kExportJpegQuality, &bytes);
    else if (ends(".png"))
        ok = EncodePng(image, &bytes);
    else if (ends(".pnm") || ends(".pbm") || ends(".pgm") || ends(".ppm"))
        ok = EncodePnm(image, &bytes);
    else
        ok = EncodeStored(image, &bytes);
    // Nothing is written when encoding fails.
    return ok && orvo::paths::WriteFileAtomic(path, bytes);
}

}  // namespace imbrel
