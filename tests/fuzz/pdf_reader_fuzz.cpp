// PDF files as pdfhost's validation reads them: the file's structure and
// cross-reference table (qpdf), the signature fields, their byte ranges,
// dictionaries and values, handed to the signature plug-in the way the viewer
// does, and the revisions appended after a signature the pad stand-in finds
// valid.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/com/object_loader.h"
#include "platform/helpers/files.h"
#include "tools/pdfhost/plugin_session.h"
#include "tools/pdfhost/signing.h"
#include "tools/pdfhost/table_set.h"
#include "tools/pdfhost/viewer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Folder();
    // The viewer says a line per step on its output; only findings matter here.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    std::string error;
    auto tables = pdfhost::ReadTableSet(ORVO_FUZZ_PDF_TABLES, &error);
    if (!tables) std::abort();
    pdfhost::Viewer::Instance().Offer(std::move(*tables));
    // The pad stand-in validates the seeds' signatures, so what follows them is read too.
    if (orvo::com::RegisterServerModule(ORVO_FUZZ_PAD_CONTROLS) != orvo::com::kOk) std::abort();
    static pdfhost::PluginSession session;
    if (!session.Load(ORVO_FUZZ_PDF_PLUGIN, {}) || !session.Init()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = fuzz_support::Folder() + "/input.pdf";
    if (!orvo::files::WriteFileAtomic(file, fuzz_support::Text(data, size))) std::abort();
    pdfhost::ValidateFile(file);
    // No document may outlive qpdf's own objects, which go first at exit.
    pdfhost::Viewer::Instance().SetDocument(nullptr);
    return 0;
}
