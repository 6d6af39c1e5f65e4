// PNG pages and signatures through libpng's simplified reader, decoded
// straight into the picture's rows (blue, green, red, alpha: the picture
// keeps the colours and ignores the alpha byte, as the page showed them).
#include <png.h>

#include "controls/formimage/logic/picture_readers.h"

namespace plenvo {

namespace {

class Image {
public:
    Image() {
        image_.version = PNG_IMAGE_VERSION;
    }
    ~Image() { png_image_free(&image_); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    png_image* operator->() { return &image_; }
    png_image* get() { return &image_; }

private:
    png_image image_{};
};

}  // namespace

Decoded DecodePng(std::string_view bytes) {
    Image image;
    if (!png_image_begin_read_from_memory(image.get(), bytes.data(), bytes.size())) return Malformed();
    const int64_t width = image->width, height = image->height;
    if (!Picture::SizeAccepted(width, height)) return TooLarge(width, height);
    image->format = PNG_FORMAT_BGRA;
    Decoded result{DecodeStatus::Ok, Picture::Unfilled(static_cast<int>(width), static_cast<int>(height)), width,
                   height};
    if (result.picture.IsEmpty()) return Malformed();
    auto* first = reinterpret_cast<png_bytep>(result.picture.MutablePixels());
    const auto stride = static_cast<png_int_32>(result.picture.StrideWords() * 4);
    if (!png_image_finish_read(image.get(), nullptr, first, stride, nullptr)) {
        return Malformed();
    }
    return result;
}

}  // namespace plenvo
