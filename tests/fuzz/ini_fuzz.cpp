// Reads arbitrary bytes as "kelvor.ini" of the data folder.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include <sys/stat.h>

#include "fuzz_support.h"
#include "launcher/app/legacy_ini_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The ini goes in an orvo subfolder of the run folder; later inputs find it already made, so
    // mkdir's result is ignored.
    const std::string folder = fuzz_support::Folder() + "/orvo";
    mkdir(folder.c_str(), 0700);
    // The temporary stream closes at the end of this statement, before the settings read the file.
    std::ofstream(folder + "/kelvor.ini", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    IniSettings settings(2);
    settings.GetStartupMode();
    return 0;
}
