// imbrel's PDF output on the program's own path: a ".ibd" of colour A4
// pages scanned at 200 dpi is opened and written as a PDF as a run with
// "-prt2pdf" writes it (the printer's look-up aside), each sample in a
// child process of its own so that its peak memory is its own. Beside it,
// on the same stored pages:
//   djpeg | cjpeg -quality 95: each page decoded and encoded again at the
//     export quality, the work the output cannot do without; one page at a
//     time, and as many at once as imbrel makes;
//   img2pdf: the stored JPEGs put into a PDF as they are (no encoding);
//   convert: ImageMagick decoding each page and writing it as a PDF at
//     quality 95 (as PDF/A: the machine's ImageMagick policy may refuse the
//     plain PDF writer, and the work is the same).
// The program's peak memory is also measured for a quarter of the pages:
// it must not grow with them.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/imbrel_common/bench_support.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/image/image_codec.h"
#include "scanner/runs/document_pages.h"
#include "scanner/output/pdf_output.h"

namespace {

using namespace imbrel_bench;

// 0 when every page is in the PDF; otherwise 1, or 2 + the pages left out.
int WritePdf(const std::string& document, const std::string& folder, const std::string& out) {
    imbrel::CImbrelDoc doc;
    if (!doc.OnOpenDocument(document)) return 1;
    imbrel::DocumentPages pages(doc);
    HPDF_Doc pdf = imbrel::NewPdfDocument();
    if (!pdf) return 1;
    const int empty = imbrel::MakePdf(pdf, folder, pages, [](const std::string&) {});
    const bool saved = imbrel::SavePdf(pdf, out);
    HPDF_Free(pdf);
    return !saved ? 1 : empty == 0 ? 0 : 2 + empty;
}

// Eight well-compressed pages of 8192 x 8192 pixels, as a crafted file has
// them: about 1.7 MB that would decode to 2 GB.
bool MakeCraftedDocument(const std::string& path) {
    return InChild([&] {
               imbrel::PageImage page = imbrel::PageImage::Create(8192, 8192, 24);
               imbrel::CImbrelDoc doc;
               doc.baseTitle = "Crafted";
               for (int i = 0; i < 8; ++i) {
                   auto p = std::make_unique<imbrel::CScannedBitmap>(100);
                   p->SetImage(page);
                   doc.pages.push_back(std::move(p));
               }
               return doc.OnSaveDocument(path) ? 0 : 1;
           })
        .ok;
}

std::string List(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& p : paths) list += " " + Quote(p);
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::atoi(argv[1]) : 200;
    const int samples = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string folder = MakeFolder("imbrel-pdfout-bench");
    const std::string xtd = folder + "/xtd";
    const std::string out = folder + "/out";
    if (folder.empty() || system(("mkdir -p " + Quote(xtd) + " " + Quote(out)).c_str()) != 0) return 1;

    std::string document, quarterDocument;
    std::vector<std::string> jpegs, quarterJpegs;
    const std::string quarterFolder = folder + "/quarter";
    system(("mkdir -p " + Quote(quarterFolder)).c_str());
    if (!MakeDocument(folder, pages, &document, &jpegs) ||
        !MakeDocument(quarterFolder, std::max(pages / 4, 1), &quarterDocument, &quarterJpegs)) {
        std::fprintf(stderr, "the document could not be made\n");
        return 1;
    }
    imbrel::CImbrelDoc none;
    const int atOnce = imbrel::DocumentPages(none).PagesAtOnce();
    std::printf("%d colour A4 pages at 200 dpi (%dx%d), stored as JPEG of quality %d; exported at quality %d;\n"
                "imbrel makes %d pages at once; %d samples each\n\n",
                pages, kA4Width, kA4Height, imbrel::kStoredJpegQuality, imbrel::kExportJpegQuality, atOnce, samples);

    const std::string quality = std::to_string(imbrel::kExportJpegQuality);
    const std::string floor1 = "for f in" + List(jpegs) + "; do djpeg \"$f\" | cjpeg -quality " + quality + " > " +
                               Quote(out) + "/$(basename \"$f\"); done";
    const std::string floorN = "printf '%s\\n'" + List(jpegs) + " | xargs -P " + std::to_string(atOnce) +
                               " -n 1 sh -c 'djpeg \"$0\" | cjpeg -quality " + quality + " > " + Quote(out) +
                               "/$(basename \"$0\")'";
    const std::vector<Side> sides = SampleInTurn({
        {"imbrel: open the .ibd, write the PDF", samples,
         [&] { return InChild([&] { return WritePdf(document, xtd, out + "/imbrel.pdf"); }); }},
        {"djpeg | cjpeg, " + std::to_string(atOnce) + " pages at once", samples, [&] { return Shell(floorN); }},
        {"djpeg | cjpeg, one page at a time", samples, [&] { return Shell(floor1); }},
        {"img2pdf of the stored JPEGs", samples,
         [&] { return Shell("img2pdf" + List(jpegs) + " -o " + Quote(out + "/img2pdf.pdf")); }},
        // One convert of every page at once needs more pixel cache than
        // ImageMagick's resource policy allows here: a PDF per page
        // instead, the same decoding and encoding.
        {"convert, quality " + quality + ", a PDF per page", samples,
         [&] {
             return Shell("for f in" + List(jpegs) + "; do convert \"$f\" -quality " + quality + " PDFA:" +
                          Quote(out) + "/$(basename \"$f\").pdf || exit 1; done");
         }},
    });
    PrintSides(sides);

    const Side quarter = Sample("imbrel, a quarter of the pages", samples, [&] {
        return InChild([&] { return WritePdf(quarterDocument, xtd, out + "/quarter.pdf"); });
    });
    std::printf("\npeak memory of imbrel: %.0f MiB for %d pages, %.0f MiB for %d (goal: below 300 MiB, not growing)\n",
                sides[0].PeakKiB() / 1024.0, pages, quarter.PeakKiB() / 1024.0, std::max(pages / 4, 1));
    std::printf("imbrel / djpeg|cjpeg with as many pages at once: %s (goal: at most 1.3); one at a time: %s\n",
                RatioText(sides[0], sides[1]).c_str(), RatioText(sides[0], sides[2]).c_str());

    const std::string crafted = folder + "/crafted.ibd";
    if (MakeCraftedDocument(crafted)) {
        Figures f = InChild([&] { return WritePdf(crafted, xtd, out + "/crafted.pdf"); });
        std::printf("the crafted document (%.1f MB, 8 pages of 8192x8192): %.2f s, peak %.0f MiB, %s\n",
                    std::filesystem::file_size(crafted) / 1e6, f.seconds, f.peakKiB / 1024.0,
                    f.ok ? "every page written (FAILED: the pages should be refused)"
                         : "its pages refused beyond the cap, the PDF written without them");
    }
    RemoveFolder(folder);
    return sides[0].Ok() && quarter.Ok() ? 0 : 1;
}
