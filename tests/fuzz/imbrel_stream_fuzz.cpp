// The document stream reader of imbrel: page counts, records and the image
// decoder behind them, fed with arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "scanner/core/imbrel_doc.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The document reads and writes its profile: keep it in a folder of its own.
    setenv("ORVO_ROOT", fuzz_support::MakeRunFolder("imbrel-fuzz").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imbrel::CImbrelDoc doc;
    if (!doc.LoadStream(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    // Pages keep their stored bytes: decode them as showing them would, and
    // store the document again as a save would.
    for (const auto& page : doc.pages) page->content.Image();
    doc.StoreStream();
    return 0;
}
