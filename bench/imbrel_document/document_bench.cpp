// Opening and saving an imbrel document of colour A4 pages scanned at
// 200 dpi, in both forms, each sample in a child process of its own so that
// its peak memory is its own. Beside it, on the same pixels: tiffcp copying
// a multi-page TIFF whose pages are JPEG of the same quality (the same
// work: a multi-page document read and written whole; tiffcp encodes every
// page again, as imbrel does when a stamp is given), and ImageMagick's
// convert doing the same a page at a time. The program's peak memory is also measured for a
// quarter of the pages: it must not grow with them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/imbrel_common/bench_support.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/image/image_codec.h"

namespace {

using namespace imbrel_bench;

// With `stamp`, every page is decoded, stamped and encoded again, as a run
// with "t=" saves; without, unchanged pages are written as they were read.
int OpenAndSave(const std::string& from, const std::string& to, imbrel::DocumentForm form, bool stamp = false) {
    if (stamp) imbrel::TheApp().stampText = "Bench";
    imbrel::CImbrelDoc doc;
    if (!doc.OnOpenDocument(from)) return 1;
    doc.SetForm(form);
    return doc.OnSaveDocument(to) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::atoi(argv[1]) : 200;
    const int samples = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string folder = MakeFolder("imbrel-document-bench");
    const std::string quarterFolder = folder + "/quarter";
    if (folder.empty() || system(("mkdir -p " + Quote(quarterFolder)).c_str()) != 0) return 1;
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
    std::string tiffPages;
    for (int v = 0; v < 4; ++v) {
        const std::string jpg = folder + "/variant" + std::to_string(v) + ".jpg";
        const std::string tif = folder + "/variant" + std::to_string(v) + ".tif";
        if (system(("convert " + Quote(jpg) + " -compress JPEG -quality " + quality + " " + Quote(tif)).c_str()) != 0)
            return 1;
    }
    for (int i = 0; i < pages; ++i) tiffPages += " " + Quote(folder + "/variant" + std::to_string(i % 4) + ".tif");
    const std::string tiff = folder + "/bench.tif";
    if (system(("tiffcp" + tiffPages + " " + Quote(tiff)).c_str()) != 0) {
        std::fprintf(stderr, "the TIFF could not be made (tiffcp: libtiff-tools)\n");
        return 1;
    }
    std::printf("%d colour A4 pages at 200 dpi (%dx%d), JPEG of quality %s; %d samples each\n\n", pages, kA4Width,
                kA4Height, quality.c_str(), samples);

    const std::vector<Side> sides = SampleInTurn({
        {"imbrel: open the .ibd and save it (flat)", samples,
         [&] {
             return InChild([&] { return OpenAndSave(document, folder + "/copy.ibd", imbrel::DocumentForm::Flat); });
         }},
        {"tiffcp of the same pages", samples,
         [&] { return Shell("tiffcp " + Quote(tiff) + " " + Quote(folder + "/copy.tif")); }},
        {"imbrel: open the .ibd and save it (compound)", samples,
         [&] {
             return InChild(
                 [&] { return OpenAndSave(document, folder + "/copy-compound.ibd", imbrel::DocumentForm::Compound); });
         }},
        {"imbrel: the same, every page encoded again", samples,
         [&] {
             return InChild(
                 [&] { return OpenAndSave(document, folder + "/stamped.ibd", imbrel::DocumentForm::Flat, true); });
         }},
        // One convert of the whole TIFF needs more pixel cache than
        // ImageMagick's resource policy allows here: a page at a time
        // instead. Minutes a sample: one is enough to place it.
        {"convert of the same TIFF, a page at a time (1 sample)", 1,
         [&] {
             return Shell("i=0; while [ $i -lt " + std::to_string(pages) + " ]; do convert " + Quote(tiff) +
                          "\"[$i]\" -compress JPEG -quality " + quality + " " + Quote(folder) +
                          "/convert-$i.tif || exit 1; i=$((i+1)); done");
         }},
    });
    PrintSides(sides);
    const Side quarter = Sample("imbrel, a quarter of the pages", samples, [&] {
        return InChild(
            [&] { return OpenAndSave(quarterDocument, quarterFolder + "/copy.ibd", imbrel::DocumentForm::Flat); });
    });
    std::printf("\npeak memory of imbrel: %.0f MiB for %d pages, %.0f MiB for %d (goal: not growing with the pages)\n",
                sides[0].PeakKiB() / 1024.0, pages, quarter.PeakKiB() / 1024.0, std::max(pages / 4, 1));
    std::printf("imbrel / tiffcp: %s (goal: at most 1.5); with every page encoded again: %s\n",
                RatioText(sides[0], sides[1]).c_str(), RatioText(sides[3], sides[1]).c_str());
    RemoveFolder(folder);
    return sides[0].Ok() && quarter.Ok() ? 0 : 1;
}
