// Hands arbitrary text to the launcher control's decoders, as a page could.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "controls/launcher/lanvik_ciphers.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Folder();
    // Switched on once per process, on the first input, by a static initialised through a lambda.
    static const bool once = [] {
        lanvik::UsePrivateCryptoContext();
        return true;
    }();
    (void)once;
    const std::string text = fuzz_support::Text(data, size);
    lanvik::LanvikCiphers ciphers(nullptr);
    ciphers.DecryptAllowedApps(text);
    ciphers.DecryptAuthToken(text);
    std::string decoded;
    const int count = ciphers.Base64Decode(text, text.size(), &decoded);
    // A positive count must match the bytes decoded; zero or negative counts are not compared.
    if (count > 0 && static_cast<size_t>(count) != decoded.size()) std::abort();
    return 0;
}
