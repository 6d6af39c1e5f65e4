// The device-independent bitmap that the JPEG writer reads: 24 bits per
// pixel (blue, green, red bytes), rows padded to 4 bytes and stored
// bottom-up, as the page image's conversions expect. Here it is a plain
// pixel buffer; the "device context" is the buffer itself.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/formimage/logic/picture.h"

namespace plenvo {

class DibSection {
public:
    // Replaces any previous section; false (and empty) when the size is not
    // positive or too large.
    bool Create(int32_t width, int32_t height);
    // A section of the picture's size holding its pixels.
    void CreateFromPicture(const Picture& picture);
    // Copies from the picture's (left, top) into the section's (0, 0); a
    // width or height below 0 means the section's own.
    void LoadPictureBlt(const Picture& source, int32_t left = 0, int32_t top = 0, int32_t width = -1,
                        int32_t height = -1);
    void ClearUp();

    bool IsEmpty() const { return bits_.empty(); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t BytesPerScanLine() const { return ScanLineBytes(width_); }
    static int32_t ScanLineBytes(int32_t width) { return (width * 3 + 3) & ~3; }
    const uint8_t* DIBSectionBitsPtr() const { return bits_.data(); }
    uint8_t* DIBSectionBitsPtr() { return bits_.data(); }

    // The stored row that shows the picture's row `y` counted from the top.
    const uint8_t* TopDownRow(int32_t y) const;

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> bits_;
};

}  // namespace plenvo
