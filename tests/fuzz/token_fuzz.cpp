// Parses arbitrary bytes as a token text, both as they are and as the
// ciphertext of a token file; a parsed token's text parses to the same
// entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/shared/cipher.h"
#include "launcher/app/launch_token.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Folder();
    const std::string bytes = fuzz_support::Text(data, size);
    LaunchToken token;
    token.Parse(bytes);
    LaunchToken again;
    again.Parse(token.ToText());
    if (again.GetEntries() != token.GetEntries()) std::abort();
    token.Parse(ConfigDecrypt(bytes));
    return 0;
}
