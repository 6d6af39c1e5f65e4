// Parses arbitrary text as the host's runner configuration and turns it
// into the host settings a login applies.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "launcher/app/remote_config.h"
#include "launcher/app/server_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Folder();
    RemoteConfig config;
    if (!config.Parse(fuzz_support::Text(data, size))) return 0;
    std::unique_ptr<ServerSettings> settings = ServerSettings::FromConfig(config);
    if (settings) settings->GetClientTokenKeys();
    return 0;
}
