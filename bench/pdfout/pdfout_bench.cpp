// imbrel's PDF output on the program's own path: a ".ibd" of colour A4
// pages scanned at 200 dpi is opened and written as a PDF as a run with
// "-prt2pdf" writes it (the printer's look-up aside). Every side runs as a
// whole process of its own (this program started again for imbrel's work
// and for the codec floor), so that each one's CPU time and peak memory
// are its own. Beside it, on the same stored pages:
//   the codec floor: one process decoding each stored JPEG with libjpeg
//     and encoding it again at the export quality, as many pages at once
//     as imbrel makes: the work the output cannot do without;
//   djpeg | cjpeg -quality 95: the same as two processes a page;
//   img2pdf: the stored JPEGs put into a PDF as they are (no encoding);
//   convert: ImageMagick decoding each page and writing it as a PDF at
//     quality 95 (as PDF/A: the machine's ImageMagick policy may refuse the
//     plain PDF writer, and the work is the same).
// The program's peak memory is also measured for a quarter of the pages.
#include <cstdio>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <atomic>

#include <jpeglib.h>

#include "bench/imbrel_common/bench_support.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/image/image_codec.h"
#include "scanner/runs/document_pages.h"
#include "scanner/output/pdf_output.h"

namespace {

using namespace imbrel_bench;

constexpr const char* kUsage =
    "usage: pdfout_bench [PAGES [SAMPLES]]\n"
    "  Writes a document of PAGES colour A4 pages (default 200) as a PDF the way imbrel's\n"
    "  \"pf=\" run does, SAMPLES times (default 3), beside the codec floor (libjpeg decoding\n"
    "  and encoding the same pages in one process), djpeg | cjpeg, img2pdf and convert;\n"
    "  prints wall and CPU seconds with their spread, peak memory and the ratios.\n";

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

struct JumpingErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void Jump(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JumpingErrors*>(cinfo->err)->jump, 1); }

// One page through plain libjpeg: decoded to RGB rows, encoded at
// `quality` into memory. `rows` is the caller's buffer, kept between pages.
bool Recode(const std::string& jpeg, int quality, std::vector<unsigned char>* rows, std::string* out) {
    jpeg_decompress_struct in;
    jpeg_compress_struct enc;
    JumpingErrors errors;
    unsigned char* encoded = nullptr;
    unsigned long encodedSize = 0;
    in.err = jpeg_std_error(&errors.pub);
    enc.err = &errors.pub;
    errors.pub.error_exit = Jump;
    jpeg_create_decompress(&in);
    jpeg_create_compress(&enc);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&in);
        jpeg_destroy_compress(&enc);
        std::free(encoded);
        return false;
    }
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&in, TRUE);
    in.out_color_space = JCS_RGB;
    jpeg_start_decompress(&in);
    const size_t stride = static_cast<size_t>(in.output_width) * 3;
    rows->resize(stride * in.output_height);
    while (in.output_scanline < in.output_height) {
        JSAMPROW row = rows->data() + stride * in.output_scanline;
        jpeg_read_scanlines(&in, &row, 1);
    }
    jpeg_mem_dest(&enc, &encoded, &encodedSize);
    enc.image_width = in.output_width;
    enc.image_height = in.output_height;
    enc.input_components = 3;
    enc.in_color_space = JCS_RGB;
    jpeg_set_defaults(&enc);
    jpeg_set_quality(&enc, quality, TRUE);
    jpeg_start_compress(&enc, TRUE);
    while (enc.next_scanline < enc.image_height) {
        JSAMPROW row = rows->data() + stride * enc.next_scanline;
        jpeg_write_scanlines(&enc, &row, 1);
    }
    jpeg_finish_compress(&enc);
    jpeg_finish_decompress(&in);
    out->assign(reinterpret_cast<char*>(encoded), encodedSize);
    jpeg_destroy_decompress(&in);
    jpeg_destroy_compress(&enc);
    std::free(encoded);
    return true;
}

// The codec floor: every page read, decoded and encoded again, `threads`
// pages at once, each result written to `folder`.
int CodecFloor(int threads, const std::string& folder, const std::vector<std::string>& jpegs) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            std::vector<unsigned char> rows;
            std::string bytes, out;
            for (size_t i = next++; i < jpegs.size(); i = next++) {
                if (!orvo::paths::ReadFile(jpegs[i], &bytes) ||
                    !Recode(bytes, imbrel::kExportJpegQuality, &rows, &out) ||
                    !orvo::files::WriteFileAtomic(folder + "/" + std::to_string(i) + ".jpg", out))
                    failed = true;
            }
        });
    }
    for (std::thread& w : workers) w.join();
    return failed ? 1 : 0;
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

// djpeg | cjpeg -quality QUALITY of one stored page, into FOLDER under its name.
Figures Recoded(const std::string& page, const std::string& quality, const std::string& folder) {
    return orvo::bench::RunPipeline({{"djpeg", page}, {"cjpeg", "-quality", quality}},
                                    folder + "/" + std::filesystem::path(page).filename().string());
}

}  // namespace

int main(int argc, char** argv) {
    // The sides this program runs as processes of their own.
    if (argc == 5 && std::strcmp(argv[1], "--work-pdf") == 0) return WritePdf(argv[2], argv[3], argv[4]);
    if (argc >= 4 && std::strcmp(argv[1], "--work-floor") == 0)
        return CodecFloor(std::atoi(argv[2]), argv[3], std::vector<std::string>(argv + 4, argv + argc));

    int pages = 200, samples = 3;
    if (HelpAsked(argc, argv, kUsage, &pages, &samples)) return 0;
    const std::string self = SelfPath();
    const std::string folder = MakeFolder("imbrel-pdfout-bench");
    const std::string xtd = folder + "/xtd";
    const std::string out = folder + "/out";
    std::error_code made;
    if (folder.empty() || !std::filesystem::create_directories(xtd, made) ||
        !std::filesystem::create_directories(out, made))
        return 1;

    std::string document, quarterDocument;
    std::vector<std::string> jpegs, quarterJpegs;
    const std::string quarterFolder = folder + "/quarter";
    if (!std::filesystem::create_directories(quarterFolder, made) || !MakeDocument(folder, pages, &document, &jpegs) ||
        !MakeDocument(quarterFolder, std::max(pages / 4, 1), &quarterDocument, &quarterJpegs)) {
        std::fprintf(stderr, "the document could not be made\n");
        return 1;
    }
    imbrel::CImbrelDoc none;
    const int atOnce = imbrel::DocumentPages(none).PagesAtOnce();
    std::printf("%d colour A4 pages at 200 dpi (%dx%d), stored as JPEG of quality %d; exported at quality %d;\n"
                "imbrel makes %d pages at once; %d samples each; every side a whole process\n\n",
                pages, kA4Width, kA4Height, imbrel::kStoredJpegQuality, imbrel::kExportJpegQuality, atOnce, samples);

    const std::string quality = std::to_string(imbrel::kExportJpegQuality);
    std::vector<std::string> floorArgs = {self, "--work-floor", std::to_string(atOnce), out};
    floorArgs.insert(floorArgs.end(), jpegs.begin(), jpegs.end());
    const int count = static_cast<int>(jpegs.size());
    const auto recoded = [&](int i) { return Recoded(jpegs[static_cast<size_t>(i)], quality, out); };
    std::vector<std::string> img2pdf = {"img2pdf"};
    img2pdf.insert(img2pdf.end(), jpegs.begin(), jpegs.end());
    img2pdf.insert(img2pdf.end(), {"-o", out + "/img2pdf.pdf"});
    const std::vector<Side> sides = SampleInTurn({
        {"imbrel: open the .ibd, write the PDF", samples,
         [&] { return Run({self, "--work-pdf", document, xtd, out + "/imbrel.pdf"}); }},
        {"codec floor: libjpeg, " + std::to_string(atOnce) + " pages at once", samples,
         [&] { return Run(floorArgs); }},
        {"djpeg | cjpeg, " + std::to_string(atOnce) + " pages at once", samples,
         [&] { return orvo::bench::AtOnce(count, atOnce, recoded); }},
        {"djpeg | cjpeg, one page at a time", samples, [&] { return orvo::bench::InSeries(count, recoded); }},
        {"img2pdf of the stored JPEGs", samples, [&] { return Run(img2pdf); }},
        // One convert of every page at once needs more pixel cache than
        // ImageMagick's resource policy allows here: a PDF per page
        // instead, the same decoding and encoding. Long: one sample places it.
        {"convert, quality " + quality + ", a PDF per page (1 sample)", 1,
         [&] {
             return orvo::bench::InSeries(count, [&](int i) {
                 const std::string& page = jpegs[static_cast<size_t>(i)];
                 return Run({"convert", page, "-quality", quality,
                             "PDFA:" + out + "/" + std::filesystem::path(page).filename().string() + ".pdf"});
             });
         }},
    });
    PrintSides(sides);

    const Side quarter = Sample("imbrel, a quarter of the pages", samples, [&] {
        return Run({self, "--work-pdf", quarterDocument, xtd, out + "/quarter.pdf"});
    });
    std::printf("\npeak memory of imbrel: %.0f MiB for %d pages, %.0f MiB for %d (goal: below 300 MiB)\n",
                sides[0].PeakKiB() / 1024.0, pages, quarter.PeakKiB() / 1024.0, std::max(pages / 4, 1));
    PrintGoal(sides[0], sides[1], 1.3);

    const std::string crafted = folder + "/crafted.ibd";
    if (MakeCraftedDocument(crafted)) {
        Figures f = Run({self, "--work-pdf", crafted, xtd, out + "/crafted.pdf"});
        std::printf("the crafted document (%.1f MB, 8 pages of 8192x8192): %.2f s, peak %.0f MiB, %s\n",
                    std::filesystem::file_size(crafted) / 1e6, f.seconds, f.peakKiB / 1024.0,
                    f.ok ? "every page written (FAILED: the pages should be refused)"
                         : "its pages refused beyond the cap, the PDF written without them");
    }
    RemoveFolder(folder);
    return sides[0].Ok() && sides[1].Ok() && quarter.Ok() ? 0 : 1;
}
