// Base64 texts of the Base64 class and ink texts ("OINK" bytes in Base64)
// of the ink surface: decoded, and what decodes encodes back to itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/formimage/logic/b64_class.h"
#include "controls/formimage/logic/ink_surface.h"
#include "platform/helpers/base64.h"

namespace {

// An ink text loads only when it is exactly what Save writes again.
void CheckInk(const std::string& text) {
    plenvo::InkData ink;
    if (ink.Load(text) && ink.Save() != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    plenvo::ClsB64 b64;
    b64.Init();
    plenvo::Bytes in;
    plenvo::ClsB64::StrToAry(text, &in);
    plenvo::Bytes decoded;
    if (b64.Decode(in, &decoded) && !decoded.empty()) {
        plenvo::Bytes encoded;
        plenvo::Bytes again;
        if (!b64.Encode(decoded, &encoded) || !b64.Decode(encoded, &again) || again != decoded) std::abort();
    }

    // As text, and as the ink's bytes themselves, so the binary layout is
    // explored too.
    CheckInk(text);
    CheckInk(orvo::base64::Encode(text));
    return 0;
}
