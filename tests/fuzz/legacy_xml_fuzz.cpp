// Reads arbitrary bytes as a legacy "orvo.cfg" and converts it.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "fuzz_support.h"
#include "launcher/app/connection_store.h"
#include "launcher/app/legacy_xml_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fixed name in the run folder, so each input overwrites the last.
    const std::string path = fuzz_support::Folder() + "/orvo.cfg";
    // trunc drops what a longer earlier input left, and the temporary stream closes before
    // LegacyConfig opens the path.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    LegacyConfig legacy(path);
    ConnectionStore store;
    legacy.ConvertTo(&store);
    return 0;
}
