/*
 * Keeps a 24-bit, bottom-up pixel buffer whose rows are padded to 4 bytes, filled from a Picture's
 * 32-bit pixels. LoadPictureBlt writes each source row into the stored row counted from the
 * buffer's foot, and TopDownRow reverses that mapping for readers. ClearUp zeroes both sizes along
 * with the buffer, so IsEmpty and the sizes agree.
 */
#include "controls/formimage/logic/dib_section.h"

#include <algorithm>

namespace plenvo {

bool DibSection::Create(int32_t width, int32_t height) {
    ClearUp();
    if (!Picture::SizeAccepted(width, height)) return false;
    // Width 5 needs 15 bytes, padded to 16, so a 5 by 2 section holds 32 zero bytes.
    bits_.assign(static_cast<size_t>(ScanLineBytes(width)) * static_cast<size_t>(height), 0);
    width_ = width;
    height_ = height;
    return true;
}

void DibSection::CreateFromPicture(const Picture& picture) {
    if (picture.IsEmpty()) {
        ClearUp();
        return;
    }
    if (Create(picture.Width(), picture.Height())) LoadPictureBlt(picture);
}

void DibSection::LoadPictureBlt(const Picture& source, int32_t left, int32_t top, int32_t width, int32_t height) {
    if (IsEmpty() || source.IsEmpty()) return;
    if (width < 0) width = width_;
    if (height < 0) height = height_;
    // A 100-wide source read from left 90 copies at most 10 columns.
    width = std::min({width, width_, source.Width() - left});
    height = std::min({height, height_, source.Height() - top});
    if (left < 0 || top < 0 || width <= 0 || height <= 0) return;
    const int32_t stride = BytesPerScanLine();
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* from = source.Row(top + y) + left;
        // Source row y lands in stored row height_ - 1 - y.
        uint8_t* to = bits_.data() + static_cast<size_t>(height_ - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t rgb = from[x];
            // The low byte goes first and bits 16-23 go last, giving the section's blue, green,
            // red byte order.
            to[x * 3] = static_cast<uint8_t>(rgb & 0xFF);
            to[x * 3 + 1] = static_cast<uint8_t>((rgb >> 8) & 0xFF);
            to[x * 3 + 2] = static_cast<uint8_t>((rgb >> 16) & 0xFF);
        }
    }
}

void DibSection::ClearUp() {
    bits_.clear();
    bits_.shrink_to_fit();
    width_ = 0;
    height_ = 0;
}

const uint8_t* DibSection::TopDownRow(int32_t y) const {
    return bits_.data() + static_cast<size_t>(height_ - 1 - y) * BytesPerScanLine();
}

}  // namespace plenvo
