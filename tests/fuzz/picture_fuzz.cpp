// Signature and page pictures from bytes: the header read that caps the
// pixels a picture may promise, and the toolkit's decoders behind it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/formimage/logic/picture_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto picture = plenvo::PictureFromBytes(std::string(reinterpret_cast<const char*>(data), size));
    if (picture && static_cast<long long>(picture->Width()) * picture->Height() > plenvo::kMaxPicturePixels) {
        std::abort();
    }
    return 0;
}
