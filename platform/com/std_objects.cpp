/*
 * Recognises BMP, GIF, JPEG and PNG bytes by their signatures and reads the pixel size from each
 * header. It then wraps accepted bytes in a picture dispatch object whose read-only members report
 * that size in hundredths of a millimetre. The constructor is private and FromBytes builds a
 * picture only after the header check passes, so width_ and height_ are positive. The font object
 * exposes its public fields as dispatch members, and Bold and Weight each rewrite the other so
 * both views agree.
 */
#include "platform/com/std_objects.h"

#include <cmath>

#include "platform/helpers/files.h"

namespace orvo::com {

namespace {

// Two bytes at `at` as a big-endian value; the caller keeps at + 1 inside the string.
uint32_t Big16(const std::string& b, size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 8) | static_cast<unsigned char>(b[at + 1]);
}
// High half first: bytes 00 00 01 F4 give 500.
uint32_t Big32(const std::string& b, size_t at) { return (Big16(b, at) << 16) | Big16(b, at + 2); }
// Low byte first: bytes F4 01 give 0x01F4 = 500.
uint32_t Little16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8);
}
uint32_t Little32(const std::string& b, size_t at) { return Little16(b, at) | (Little16(b, at + 2) << 16); }

// Walks the segments after the two-byte start marker. Each segment is 0xFF, a marker byte and a
// big-endian length that counts itself but not the two marker bytes, so the next segment starts 2
// + length further on. Runs of 0xFF fill bytes are skipped one byte at a time.
bool JpegSize(const std::string& b, int* width, int* height) {
    size_t at = 2;
    // Ten bytes from `at` must remain so that the frame header's width, read at at + 7 and at + 8,
    // is in range.
    while (at + 9 < b.size()) {
        if (static_cast<unsigned char>(b[at]) != 0xFF) return false;
        unsigned marker = static_cast<unsigned char>(b[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // In a frame header the length (at + 2) is followed by one precision byte (at + 4), then
        // the height (at + 5) and the width (at + 7).
        uint32_t length = Big16(b, at + 2);
        // Start-of-frame markers carry the size; 0xC4, 0xC8 and 0xCC do not.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            *height = static_cast<int>(Big16(b, at + 5));
            *width = static_cast<int>(Big16(b, at + 7));
            return *width > 0 && *height > 0;
        }
        // A length below 2 is shorter than its own field, so the segment is malformed.
        if (length < 2) return false;
        at += 2 + length;
    }
    return false;
}

}  // namespace

bool ImageHeaderSize(const std::string& b, std::string* format, int* width, int* height) {
    // PNG keeps width and height as big-endian 32-bit values at offsets 16 and 20, after the
    // eight-byte signature. GIF keeps them as little-endian 16-bit values at 6 and 8, and BMP as
    // little-endian 32-bit values at 18 and 22.
    if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        *format = "png";
        *width = static_cast<int>(Big32(b, 16));
        *height = static_cast<int>(Big32(b, 20));
    } else if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) {
        *format = "gif";
        *width = static_cast<int>(Little16(b, 6));
        *height = static_cast<int>(Little16(b, 8));
    } else if (b.size() >= 26 && b.compare(0, 2, "BM") == 0) {
        *format = "bmp";
        *width = static_cast<int>(Little32(b, 18));
        // A stored height of 0xFFFFFF9C reads as -100 and becomes 100.
        int32_t h = static_cast<int32_t>(Little32(b, 22));
        *height = h < 0 ? -h : h;  // a negative height is a top-down bitmap
    } else if (b.size() >= 4 && b.compare(0, 3, "\xFF\xD8\xFF") == 0) {
        *format = "jpeg";
        // JpegSize fills width and height itself and fails when no frame header is found.
        if (!JpegSize(b, width, height)) return false;
    } else {
        return false;
    }
    // Every branch ends here, so a zero or negative side rejects the bytes whatever the format.
    return *width > 0 && *height > 0;
}

// At 96 pixels and 2540 hundredths of a millimetre per inch, 100 pixels gives 100 × 2540 / 96 =
// 2645.83, rounded to 2646.
int32_t PixelsToHimetric(int pixels) { return static_cast<int32_t>(std::lround(pixels * 2540.0 / 96.0)); }

PictureObject::PictureObject(std::string bytes, std::string format, int width, int height)
    : bytes_(std::move(bytes)), format_(std::move(format)), width_(width), height_(height) {
    // Registers a property whose getter returns the lambda's current value, and passes no setter
    // ({}).
    auto readOnly = [this](DispId id, const char* name, VarType type, std::function<Variant()> value) {
        MemberInfo info;
        info.id = id;
        info.name = name;
        info.type = type;
        table().AddProperty(info, [value](Invocation& call) {
            call.SetResult(value());
            return kOk;
        }, {});
    };
    // The picture's members as scripts know them: a bitmap (type 1) with a
    // size in hundredths of a millimetre.
    readOnly(0, "Handle", VarType::I4, [] { return Variant::I4(0); });
    readOnly(2, "hPal", VarType::I4, [] { return Variant::I4(0); });
    readOnly(3, "Type", VarType::I2, [] { return Variant::I2(1); });
    // Width and Height convert on each read from the pixel size fixed at construction.
    readOnly(4, "Width", VarType::I4, [this] { return Variant::I4(PixelsToHimetric(width_)); });
    readOnly(5, "Height", VarType::I4, [this] { return Variant::I4(PixelsToHimetric(height_)); });
}

std::shared_ptr<PictureObject> PictureObject::FromBytes(std::string bytes) {
    std::string format;
    int width = 0;
    int height = 0;
    if (!ImageHeaderSize(bytes, &format, &width, &height)) return nullptr;
    return std::shared_ptr<PictureObject>(new PictureObject(std::move(bytes), format, width, height));
}

FontObject::FontObject() {
    DispatchTable& t = table();
    t.AddField(0, "Name", &name);
    MemberInfo size;
    size.id = 2;
    size.name = "Size";
    size.type = VarType::Cy;
    t.AddProperty(
        size,
        [this](Invocation& call) {
            call.SetResult(Variant::Cy(sizeCy));
            return kOk;
        },
        [this](Invocation& call) {
            // Size travels as currency in ten-thousandths of a point, so 12 points is 120000.
            sizeCy = call.Arg(0).cy();
            return kOk;
        });
    // Bold and Weight are one setting seen two ways.
    MemberInfo boldInfo;
    boldInfo.id = 3;
    boldInfo.name = "Bold";
    boldInfo.type = VarType::Bool;
    t.AddProperty(
        boldInfo,
        [this](Invocation& call) {
            call.SetResult(Variant::Bool(bold));
            return kOk;
        },
        [this](Invocation& call) {
            bold = call.Arg(0).IsTrue();
            // Writing Bold sets Weight to 700 or 400, replacing any other weight set before.
            weight = bold ? 700 : 400;
            return kOk;
        });
    t.AddField(4, "Italic", &italic);
    t.AddField(5, "Underline", &underline);
    t.AddField(6, "Strikethrough", &strikethrough);
    // The callback derives Bold from Weight: 600 reads as bold and 500 does not, because 550 lies
    // between the 400 and 700 that Bold writes.
    t.AddField(7, "Weight", &weight, [this] { bold = weight >= 550; });
    t.AddField(8, "Charset", &charset);
}

}  // namespace orvo::com
