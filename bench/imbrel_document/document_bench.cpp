// Opening and saving an imbrel document of colour A4 pages scanned at
// 200 dpi, each side a whole process of its own (this program started
// again for imbrel's work), so that its CPU time and peak memory are its
// own. The peers do the same work on the same pages:
//   an unchanged document opened and saved (its pages written as they
//     were read) beside cp of the file twice, the copy an open makes and
//     the save (the goal, in CPU time), and, labelled, beside cp then sync
//     of the copy: a save is on disk when it ends;
//   a save with a stamp (every page decoded, stamped and encoded again)
//     beside tiffcp -c jpeg:80 re-encoding a multi-page TIFF whose pages
//     are JPEG of the same quality;
//   ImageMagick's convert re-encoding that TIFF a page at a time, once.
// The program's peak memory is also measured for a quarter of the pages:
// it must not grow with them. Last, a long colour scan from SANE's test
// backend (its feeder, ten sheets a run) and its save: the peak memory of
// all the pages, and of a quarter of them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/imbrel_common/bench_support.h"
#include "platform/helpers/files.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/core/scan_command.h"
#include "scanner/image/image_codec.h"
#include "scanner/scan/sane_session.h"

namespace {

using namespace imbrel_bench;

constexpr const char* kUsage =
    "usage: imbrel_document_bench [PAGES [SAMPLES]]\n"
    "  Opens and saves a document of PAGES colour A4 pages (default 200), SAMPLES times\n"
    "  (default 3): unchanged beside cp of the file twice, and with a stamp (every page encoded\n"
    "  again) beside tiffcp -c jpeg:80 of the same pages; prints wall and CPU seconds with\n"
    "  their spread, peak memory and the ratios.\n";

// With `stamp`, every page is decoded, stamped and encoded again, as a run
// with "t=" saves; without, unchanged pages are written as they were read.
int OpenAndSave(const std::string& from, const std::string& to, imbrel::DocumentForm form, bool stamp) {
    if (stamp) imbrel::TheApp().stampText = "Bench";
    imbrel::CImbrelDoc doc;
    if (!doc.OnOpenDocument(from)) return 1;
    doc.SetForm(form);
    return doc.OnSaveDocument(to) ? 0 : 1;
}

// Colour Letter pages at 200 dpi from SANE's test backend (the
// configuration folder is SANE_CONFIG_DIR), the feeder run again until
// `pages` are scanned, then the document saved.
int ScanAndSave(int pages, const std::string& to) {
    imbrel::SaneSession session;
    imbrel::CImbrelDoc doc;
    imbrel::ScanCommand scan(doc, session);
    while (static_cast<int>(doc.pages.size()) < pages) {
        const size_t before = doc.pages.size();
        scan.OnScanPage([&](imbrel::PagePropModel& m) {
            m.feeder = true;
            m.pageNumber = static_cast<int>(doc.pages.size()) + 1;
            m.resolution = 200;
            m.pageSize = 0;
            m.colour = 2;
            return true;
        });
        if (doc.pages.size() == before) return 1;
    }
    doc.SizeWorkerResults()->WaitIdle();
    return doc.OnSaveDocument(to) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // imbrel's side, run by this program as a process of its own:
    //   --work-save FROM TO flat|compound [stamp]
    if (argc >= 5 && std::strcmp(argv[1], "--work-save") == 0) {
        const auto form = std::strcmp(argv[4], "compound") == 0 ? imbrel::DocumentForm::Compound
                                                                 : imbrel::DocumentForm::Flat;
        return OpenAndSave(argv[2], argv[3], form, argc > 5 && std::strcmp(argv[5], "stamp") == 0);
    }
    if (argc == 4 && std::strcmp(argv[1], "--work-scan") == 0) return ScanAndSave(std::atoi(argv[2]), argv[3]);
    int pages = 200, samples = 3;
    if (HelpAsked(argc, argv, kUsage, &pages, &samples)) return 0;
    const std::string self = SelfPath();
    const std::string folder = MakeFolder("imbrel-document-bench");
    const std::string quarterFolder = folder + "/quarter";
    std::error_code made;
    if (folder.empty() || !std::filesystem::create_directories(quarterFolder, made)) return 1;
    std::string document, quarterDocument;
    std::vector<std::string> jpegs, quarterJpegs;
    if (!MakeDocument(folder, pages, &document, &jpegs) ||
        !MakeDocument(quarterFolder, std::max(pages / 4, 1), &quarterDocument, &quarterJpegs)) {
        std::fprintf(stderr, "the document could not be made\n");
        return 1;
    }
    // The TIFF: each distinct page once as a JPEG-compressed TIFF, then
    // tiffcp puts them together in the document's page order.
    const std::string quality = std::to_string(imbrel::kStoredJpegQuality);
    for (int v = 0; v < 4; ++v) {
        const std::string jpg = folder + "/variant" + std::to_string(v) + ".jpg";
        const std::string tif = folder + "/variant" + std::to_string(v) + ".tif";
        if (!Run({"convert", jpg, "-compress", "JPEG", "-quality", quality, tif}).ok) return 1;
    }
    const std::string tiff = folder + "/bench.tif";
    std::vector<std::string> tiffcp = {"tiffcp"};
    for (int i = 0; i < pages; ++i) tiffcp.push_back(folder + "/variant" + std::to_string(i % 4) + ".tif");
    tiffcp.push_back(tiff);
    if (!Run(tiffcp).ok) {
        std::fprintf(stderr, "the TIFF could not be made (tiffcp: libtiff-tools)\n");
        return 1;
    }
    std::printf("%d colour A4 pages at 200 dpi (%dx%d), JPEG of quality %s; %d samples each; every side a whole "
                "process\n\n",
                pages, kA4Width, kA4Height, quality.c_str(), samples);

    const std::vector<Side> sides = SampleInTurn({
        {"imbrel: open the .ibd and save it (flat)", samples,
         [&] { return Run({self, "--work-save", document, folder + "/copy.ibd", "flat"}); }},
        {"cp of the .ibd twice (open's copy, the save)", samples,
         [&] {
             return orvo::bench::InSeries(2, [&](int i) {
                 return Run({"cp", document, folder + "/cp" + std::to_string(i) + ".ibd"});
             });
         }},
        {"cp of the .ibd, then sync of the copy", samples,
         [&] {
             return orvo::bench::InSeries(2, [&](int i) {
                 return i == 0 ? Run({"cp", document, folder + "/synced.ibd"}) : Run({"sync", folder + "/synced.ibd"});
             });
         }},
        {"imbrel: the same with a stamp (every page again)", samples,
         [&] { return Run({self, "--work-save", document, folder + "/stamped.ibd", "flat", "stamp"}); }},
        {"tiffcp -c jpeg:" + quality + " of the same pages", samples,
         [&] { return Run({"tiffcp", "-c", "jpeg:" + quality, tiff, folder + "/copy.tif"}); }},
        {"imbrel: open the .ibd and save it (compound)", samples,
         [&] { return Run({self, "--work-save", document, folder + "/copy-compound.ibd", "compound"}); }},
        // One convert of the whole TIFF needs more pixel cache than
        // ImageMagick's resource policy allows here: a page at a time
        // instead. Minutes a sample: one is enough to place it.
        {"convert of the same TIFF, a page at a time (1 sample)", 1,
         [&] {
             return orvo::bench::InSeries(pages, [&](int i) {
                 return Run({"convert", tiff + "[" + std::to_string(i) + "]", "-compress", "JPEG", "-quality",
                             quality, folder + "/convert-" + std::to_string(i) + ".tif"});
             });
         }},
    });
    PrintSides(sides);
    const Side quarter = Sample("imbrel, a quarter of the pages", samples, [&] {
        return Run({self, "--work-save", quarterDocument, quarterFolder + "/copy.ibd", "flat", "stamp"});
    });
    std::printf("\npeak memory of imbrel with the stamp: %.0f MiB for %d pages, %.0f MiB for %d (goal: not growing "
                "with the pages)\n",
                sides[3].PeakKiB() / 1024.0, pages, quarter.PeakKiB() / 1024.0, std::max(pages / 4, 1));
    std::printf("%s / %s: wall %s, CPU %s (goal: CPU at most 1.5)\n", sides[0].name.c_str(), sides[1].name.c_str(),
                RatioText(sides[0], sides[1]).c_str(), CpuRatioText(sides[0], sides[1]).c_str());
    std::printf("  beside the floor of a copy on disk when it ends, as a save is (no goal): %s / %s: wall %s, CPU %s\n",
                sides[0].name.c_str(), sides[2].name.c_str(), RatioText(sides[0], sides[2]).c_str(),
                CpuRatioText(sides[0], sides[2]).c_str());
    PrintGoal(sides[3], sides[4], 2.0);

    // The scan: SANE's test backend in colour, its page large enough for Letter.
    const std::string sane = folder + "/sane.d";
    if (std::filesystem::create_directories(sane, made) &&
        orvo::files::WriteFileAtomic(sane + "/dll.conf", "test\n") &&
        orvo::files::WriteFileAtomic(sane + "/test.conf",
                                     "number_of_devices 1\nmode Color\ntest-picture \"Color pattern\"\n"
                                     "geometry_max 400.0\n")) {
        setenv("SANE_CONFIG_DIR", sane.c_str(), 1);
        const Figures all = Run({self, "--work-scan", std::to_string(pages), folder + "/scanned.ibd"});
        const Figures some =
            Run({self, "--work-scan", std::to_string(std::max(pages / 4, 1)), folder + "/scanned-quarter.ibd"});
        std::printf("a colour scan of %d Letter pages at 200 dpi from SANE's test backend, then saved: %.1f s wall, "
                    "%.1f s CPU, peak %.0f MiB%s; %d pages: peak %.0f MiB (goal: within 300 MB, not growing with "
                    "the pages)\n",
                    pages, all.seconds, all.cpuSeconds, all.peakKiB / 1024.0, all.ok ? "" : " (FAILED)",
                    std::max(pages / 4, 1), some.peakKiB / 1024.0);
    }
    RemoveFolder(folder);
    return sides[0].Ok() && sides[3].Ok() && quarter.Ok() ? 0 : 1;
}
