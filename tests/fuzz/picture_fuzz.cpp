// Signature and page pictures from bytes: the readers of each format and
// the cap on the pixels a header may promise.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/formimage/logic/picture_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto picture = plenvo::PictureFromBytes(std::string(reinterpret_cast<const char*>(data), size));
    if (picture && !plenvo::Picture::SizeAccepted(picture->Width(), picture->Height())) {
        std::abort();
    }
    return 0;
}
