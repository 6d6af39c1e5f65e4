// The picture and font objects that controls hand over through dispatch
// interfaces: a picture holds the encoded image (the bytes of a BMP, GIF,
// JPEG or PNG file) and its size; a font its face, size and styles. Both are
// plain dispatch objects with the members scripts read and write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/dispatch.h"

namespace orvo::com {

class PictureObject : public DispatchObject {
public:
    // Null when the bytes are not an image of a known format.
    static std::shared_ptr<PictureObject> FromBytes(std::string bytes);

    const std::string& bytes() const { return bytes_; }
    // "bmp", "gif", "jpeg" or "png".
    const std::string& format() const { return format_; }

private:
    PictureObject(std::string bytes, std::string format, int width, int height);

    std::string bytes_;
    std::string format_;
    int width_;
    int height_;
};

// Reads the pixel size from an image file's header; false for other bytes.
bool ImageHeaderSize(const std::string& bytes, std::string* format, int* width, int* height);

// Pixels (at 96 per inch) to and from the hundredths of a millimetre that
// picture sizes are given in.
int32_t PixelsToHimetric(int pixels);

class FontObject : public DispatchObject {
public:
    FontObject();

    std::string name = "MS Sans Serif";
    int64_t sizeCy = 82500;  // points in ten-thousandths (8.25)
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    int16_t weight = 400;
    int16_t charset = 0;
};

}  // namespace orvo::com
