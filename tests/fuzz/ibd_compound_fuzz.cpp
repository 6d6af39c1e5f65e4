// ".ibd" documents as files: the compound-file reader (libgsf) finding the
// document stream, read on demand from a file, and the document reader
// behind it, which must agree with the same stream read from memory.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/helpers/files.h"
#include "scanner/core/compound_file.h"
#include "scanner/core/imbrel_doc.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ORVO_ROOT", fuzz_support::MakeRunFolder("ibd-fuzz").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = fuzz_support::Text(data, size);
    static const std::string file = std::string(std::getenv("ORVO_ROOT")) + "/input.ibd";
    if (!orvo::files::WriteFileAtomic(file, bytes)) std::abort();
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    auto onDemand = imbrel::OpenCompoundStream(fd, "Contents");  // takes the descriptor over
    if (!onDemand) return 0;
    std::string stream;
    if (!onDemand->Read(0, onDemand->Size(), &stream)) return 0;
    // The document read from the stream in memory and on demand must agree.
    imbrel::CImbrelDoc whole, lazy;
    const bool wholeRead = whole.LoadStream(std::string_view(stream));
    const bool lazyRead = lazy.LoadStream(onDemand);
    if (wholeRead != lazyRead) std::abort();
    if (wholeRead && whole.pages.size() != lazy.pages.size()) std::abort();
    return 0;
}
