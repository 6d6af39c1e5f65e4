/*
 * Wraps a shared cairo RGB24 image surface and gives direct access to its pixels, plus
 * PackedPicture, a three-bytes-per-pixel copy used for the clean page. Surfaces of at least 2 MiB
 * get their own anonymous mapping with a large-page hint, freed through surface user data when the
 * last owner destroys the surface; smaller ones, or those whose mapping fails, use cairo's own
 * allocation. Every pointer accessor flushes the surface first, and mutable ones mark it dirty, so
 * direct writes and cairo drawing stay consistent. The packing and unpacking loops mirror each
 * other pixel for pixel.
 */
#include "controls/formimage/logic/picture.h"

#include <cairo.h>
#include <sys/mman.h>

#include <cstring>

namespace plenvo {

namespace {

// Pages are tens of megabytes: their pixels get memory of their own in
// large pages where the system offers them, so that touching a page's
// memory the first time costs a few faults instead of thousands.
constexpr size_t kLargePage = size_t{2} << 20;
// Only the address of this key matters to cairo, not its contents.
const cairo_user_data_key_t kMappingKey{};

struct Mapping {
    void* address;
    size_t size;
};

void Unmap(void* data) {
    auto* mapping = static_cast<Mapping*>(data);
    ::munmap(mapping->address, mapping->size);
    // Unmap releases both the mapping and its bookkeeping record.
    delete mapping;
}

// Memory of `size` bytes in large pages (null when there is none); freed by
// Unmap of a Mapping.
void* MapLarge(size_t size) {
    void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return nullptr;
    ::madvise(address, size, MADV_HUGEPAGE);
    return address;
}

cairo_surface_t* MappedSurface(int width, int height) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (stride <= 0) return nullptr;
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    // For example, the 320 by 240 default has a stride of 1280 bytes, which makes 307200 bytes,
    // below 2 MiB, so it uses cairo's allocation.
    if (size < kLargePage) return nullptr;
    void* address = MapLarge(size);
    if (!address) return nullptr;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(address), CAIRO_FORMAT_RGB24, width, height, stride);
    auto* mapping = new Mapping{address, size};
    // Status is checked first, so the user data is only attached to a working surface.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kMappingKey, mapping, Unmap) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        // The user data was never attached on this path, so destroying the surface does not free
        // the mapping and it is unmapped here instead.
        Unmap(mapping);
        return nullptr;
    }
    return surface;
}

std::shared_ptr<cairo_surface_t> MakeSurface(int width, int height) {
    if (!Picture::SizeAccepted(width, height)) return nullptr;
    cairo_surface_t* raw = MappedSurface(width, height);
    // cairo_image_surface_create reports failure through the surface status rather than a null
    // pointer, which the next check catches.
    if (!raw) raw = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(raw) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(raw);
        return nullptr;
    }
    // Copies of a Picture share this surface; the mapping and the surface go away when the last
    // owner is released.
    return std::shared_ptr<cairo_surface_t>(raw, cairo_surface_destroy);
}

}  // namespace

bool Picture::SizeAccepted(int64_t width, int64_t height) {
    // The arguments are 64-bit, so width times height cannot overflow for sides up to kMaxSide.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

Picture Picture::Unfilled(int width, int height) {
    Picture picture;
    picture.surface_ = MakeSurface(width, height);
    return picture;
}

Picture::Picture(int width, int height, uint32_t rgb) : surface_(MakeSurface(width, height)) {
    if (!surface_) return;
    uint32_t* pixels = MutablePixels();
    const size_t stride = StrideWords();
    // Only the first width pixels of each row are filled; any stride padding is left as allocated.
    for (int y = 0; y < height; ++y) {
        uint32_t* row = pixels + y * stride;
        for (int x = 0; x < width; ++x) row[x] = rgb;
    }
}

// Callers pass a picture of the same size, which CopyPixelsFrom checks and Clone ensures.
void Picture::CopyRows(const Picture& other) {
    const uint32_t* from = other.Pixels();
    uint32_t* to = MutablePixels();
    const size_t fromStride = other.StrideWords(), toStride = StrideWords();
    if (fromStride == toStride) {
        // With equal strides the whole buffer, padding included, is copied with one memcpy.
        std::memcpy(to, from, toStride * 4 * static_cast<size_t>(Height()));
        return;
    }
    for (int y = 0; y < Height(); ++y) std::memcpy(to + y * toStride, from + y * fromStride, static_cast<size_t>(Width()) * 4);
}

int Picture::Width() const { return surface_ ? cairo_image_surface_get_width(surface_.get()) : 0; }
int Picture::Height() const { return surface_ ? cairo_image_surface_get_height(surface_.get()) : 0; }

const uint32_t* Picture::Row(int y) const {
    // Flushing makes pending cairo drawing reach memory before it is read.
    cairo_surface_flush(surface_.get());
    unsigned char* data = cairo_image_surface_get_data(surface_.get());
    return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_.get()));
}

uint32_t* Picture::MutableRow(int y) {
    cairo_surface_flush(surface_.get());
    unsigned char* data = cairo_image_surface_get_data(surface_.get());
    // Marking dirty tells cairo that the pixels change outside its own drawing.
    cairo_surface_mark_dirty(surface_.get());
    return reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_.get()));
}

const uint32_t* Picture::Pixels() const {
    cairo_surface_flush(surface_.get());
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface_.get()));
}

uint32_t* Picture::MutablePixels() {
    cairo_surface_flush(surface_.get());
    cairo_surface_mark_dirty(surface_.get());
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_.get()));
}

size_t Picture::StrideWords() const {
    return surface_ ? static_cast<size_t>(cairo_image_surface_get_stride(surface_.get())) / 4 : 0;
}

uint32_t Picture::Pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    // Only the low 24 bits are returned, because the top byte of an RGB24 pixel is unused.
    return Row(y)[x] & 0xFFFFFF;
}

void Picture::SetPixel(int x, int y, uint32_t rgb) {
    if (!surface_ || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    MutableRow(y)[x] = rgb & 0xFFFFFF;
}

bool Picture::CopyPixelsFrom(const Picture& other) {
    if (IsEmpty() || other.IsEmpty() || Width() != other.Width() || Height() != other.Height()) return false;
    // Pictures that share a surface already have the same pixels, so there is nothing to copy.
    if (other.surface_ == surface_) return true;
    CopyRows(other);
    return true;
}

Picture Picture::Clone() const {
    Picture copy;
    if (!surface_) return copy;
    copy.surface_ = MakeSurface(Width(), Height());
    // If allocation fails, the result is an empty picture rather than one with unset pixels.
    if (!copy.surface_) return Picture();
    copy.CopyRows(*this);
    return copy;
}

PackedPicture::PackedPicture(const Picture& picture) {
    if (picture.IsEmpty()) return;
    width_ = picture.Width();
    height_ = picture.Height();
    // For example, 320 by 240 pixels packs into 230400 bytes, below kLargePage, so it comes from
    // new[].
    const size_t size = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3;
    if (void* address = size >= kLargePage ? MapLarge(size) : nullptr) {
        // The deleter captures the size because munmap needs the length of the mapping.
        bytes_ = std::shared_ptr<uint8_t>(static_cast<uint8_t*>(address), [size](uint8_t* p) { ::munmap(p, size); });
    } else {
        bytes_ = std::shared_ptr<uint8_t>(new uint8_t[size], std::default_delete<uint8_t[]>());
    }
    const uint32_t* pixels = picture.Pixels();
    const size_t stride = picture.StrideWords();
    uint8_t* out = bytes_.get();
    for (int y = 0; y < height_; ++y) {
        const uint32_t* row = pixels + y * stride;
        int x = 0;
        // Four pixels make three words (the bytes in memory order).
        for (; x + 4 <= width_; x += 4, out += 12) {
            // Each pixel's three low bytes are laid out pixel after pixel, so four pixels fill
            // three words and 12 bytes; a row of 6 pixels gives one 12-byte group plus 6 tail
            // bytes, 18 in all.
            const uint32_t words[3] = {(row[x] & 0xFFFFFF) | row[x + 1] << 24,
                                       ((row[x + 1] >> 8) & 0xFFFF) | row[x + 2] << 16,
                                       ((row[x + 2] >> 16) & 0xFF) | row[x + 3] << 8};
            std::memcpy(out, words, 12);
        }
        for (; x < width_; ++x, out += 3) {
            const uint32_t p = row[x];
            out[0] = static_cast<uint8_t>(p);
            out[1] = static_cast<uint8_t>(p >> 8);
            out[2] = static_cast<uint8_t>(p >> 16);
        }
    }
}

void PackedPicture::UnpackInto(Picture* picture) const {
    if (IsEmpty()) return;
    // A shared picture or one of a different size is replaced by an unfilled picture, since every
    // pixel is written below.
    if (picture->Shared() || picture->Width() != width_ || picture->Height() != height_) {
        *picture = Picture::Unfilled(width_, height_);
    }
    uint32_t* pixels = picture->MutablePixels();
    const size_t stride = picture->StrideWords();
    const uint8_t* in = bytes_.get();
    for (int y = 0; y < height_; ++y) {
        uint32_t* row = pixels + y * stride;
        int x = 0;
        for (; x + 4 <= width_; x += 4, in += 12) {
            uint32_t w[3];
            std::memcpy(w, in, 12);
            row[x] = w[0] & 0xFFFFFF;
            // These shifts invert the packing: pixel 1 takes the top byte of word 0 and the low
            // two bytes of word 1.
            row[x + 1] = (w[0] >> 24) | (w[1] & 0xFFFF) << 8;
            row[x + 2] = (w[1] >> 16) | (w[2] & 0xFF) << 16;
            row[x + 3] = w[2] >> 8;
        }
        for (; x < width_; ++x, in += 3) row[x] = in[0] | in[1] << 8 | static_cast<uint32_t>(in[2]) << 16;
    }
}

}  // namespace plenvo
