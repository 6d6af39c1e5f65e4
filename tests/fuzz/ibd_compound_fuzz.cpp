// ".ibd" documents as files: the compound-file reader (libgsf) finding the
// document stream, both from memory and from a file read on demand, and
// the document reader behind it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/files.h"
#include "scanner/core/compound_file.h"
#include "scanner/core/imbrel_doc.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ORVO_ROOT", fuzz_support::MakeRunFolder("ibd-fuzz").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = fuzz_support::Text(data, size);
    std::string stream;
    const bool whole = imbrel::ReadCompoundStream(bytes, "Contents", &stream);
    if (whole) {
        imbrel::CImbrelDoc doc;
        doc.LoadStream(stream);
    }
    static const std::string file = std::string(std::getenv("ORVO_ROOT")) + "/input.ibd";
    if (!orvo::files::WriteFileAtomic(file, bytes)) std::abort();
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    if (auto onDemand = imbrel::OpenCompoundStream(fd, "Contents")) {
        // What is read on demand must be what the whole read found.
        std::string again;
        if (whole && (!onDemand->Read(0, onDemand->Size(), &again) || again != stream)) std::abort();
    }
    return 0;
}
