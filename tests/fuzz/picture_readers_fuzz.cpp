// The form image control's picture readers (JPEG, PNG, BMP, GIF, PNM) fed
// with arbitrary bytes: a picture comes back whole with the size it
// promises, or nothing does.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "controls/formimage/logic/picture_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto picture = plenvo::PictureFromBytes(bytes);
    if (picture && !plenvo::Picture::SizeAccepted(picture->Width(), picture->Height())) std::abort();
    if (picture) {
        // Every pixel is readable.
        uint32_t sum = 0;
        for (int y = 0; y < picture->Height(); ++y) sum += picture->Row(y)[picture->Width() - 1];
        (void)sum;
    }
    return 0;
}
