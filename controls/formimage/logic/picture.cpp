#include "controls/formimage/logic/picture.h"

#include <cairo.h>

#include <cstring>

namespace plenvo {

namespace {

std::shared_ptr<cairo_surface_t> MakeSurface(int width, int height) {
    if (!Picture::SizeAccepted(width, height)) return nullptr;
    cairo_surface_t* raw = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(raw) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(raw);
        return nullptr;
    }
    return std::shared_ptr<cairo_surface_t>(raw, cairo_surface_destroy);
}

}  // namespace

bool Picture::SizeAccepted(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

Picture Picture::Unfilled(int width, int height) {
    Picture picture;
    picture.surface_ = MakeSurface(width, height);
    return picture;
}

Picture::Picture(int width, int height, uint32_t rgb) : surface_(MakeSurface(width, height)) {
    if (!surface_) return;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = MutableRow(y);
        for (int x = 0; x < width; ++x) row[x] = rgb;
    }
}

int Picture::Width() const { return surface_ ? cairo_image_surface_get_width(surface_.get()) : 0; }
int Picture::Height() const { return surface_ ? cairo_image_surface_get_height(surface_.get()) : 0; }

const uint32_t* Picture::Row(int y) const {
    cairo_surface_flush(surface_.get());
    unsigned char* data = cairo_image_surface_get_data(surface_.get());
    return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_.get()));
}

uint32_t* Picture::MutableRow(int y) {
    cairo_surface_flush(surface_.get());
    unsigned char* data = cairo_image_surface_get_data(surface_.get());
    cairo_surface_mark_dirty(surface_.get());
    return reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_.get()));
}

uint32_t Picture::Pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    return Row(y)[x] & 0xFFFFFF;
}

void Picture::SetPixel(int x, int y, uint32_t rgb) {
    if (!surface_ || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    MutableRow(y)[x] = rgb & 0xFFFFFF;
}

bool Picture::CopyPixelsFrom(const Picture& other) {
    if (IsEmpty() || other.IsEmpty() || Width() != other.Width() || Height() != other.Height()) return false;
    if (other.surface_ == surface_) return true;
    for (int y = 0; y < Height(); ++y) std::memcpy(MutableRow(y), other.Row(y), static_cast<size_t>(Width()) * 4);
    return true;
}

Picture Picture::Clone() const {
    Picture copy;
    if (!surface_) return copy;
    copy.surface_ = MakeSurface(Width(), Height());
    if (!copy.surface_) return Picture();
    for (int y = 0; y < Height(); ++y) std::memcpy(copy.MutableRow(y), Row(y), static_cast<size_t>(Width()) * 4);
    return copy;
}

}  // namespace plenvo
