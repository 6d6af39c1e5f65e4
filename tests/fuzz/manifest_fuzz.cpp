// Parses arbitrary text as a manifest. Destinations are resolved against a
// folder of the fuzzer's own; names that would leave it must not appear.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "launcher/connection/manifest.h"

namespace {

// Made once: a run folder of its own, with ORVO_ROOT set to it, and the manifest's base path bin/x
// below it, which is not created.
const std::string& Folder() {
    static const std::string folder = [] {
        const std::string made = fuzz_support::MakeRunFolder("manifest-fuzz");
        setenv("ORVO_ROOT", made.c_str(), 1);
        return made + "/bin/x";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Manifest manifest(Folder());
    manifest.SetProgramPath("/opt/orvo/kelvor");
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!manifest.Parse(text)) return 0;
    for (size_t i = 0; i < manifest.GetCount(); ++i) {
        const ManifestEntry* entry = manifest.GetEntry(i);
        // Each destination needs its hash at the same index.
        if (entry->destinations.size() != entry->destinationHashes.size()) std::abort();
        for (const std::string& path : entry->destinations) {
            // The last component follows the final slash: "/r/bin/.." gives "..", "/r/bin/" gives
            // an empty name, and either aborts unless the path is the program path.
            const size_t slash = path.rfind('/');
            const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
            if (path != "/opt/orvo/kelvor" && (last.empty() || last == "." || last == "..")) std::abort();
        }
    }
    return 0;
}
