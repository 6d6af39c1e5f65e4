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
// The program's peak memory is also measured for 50, 200 and 400 pages
// beside its goal: libharu holds every page's JPEG until the PDF is
// saved, and nothing else may grow with the pages, so the peak stays
// within the sum of the pages' JPEGs (as the export made them) + 64 MB.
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
#include "bench/support/samples.h"
#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"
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
    "  prints wall and CPU seconds with their spread, peak memory and the ratios; then the\n"
    "  peak memory of the export of 50, 200 and 400 pages beside its goal.\n";

// The document's pages, each JPEG's size added up as it is made: what the
// PDF document holds until it is saved.
class CountedPages : public imbrel::PageSource {
public:
    explicit CountedPages(imbrel::PageSource& pages) : pages_(pages) {}
    int PageCount() override { return pages_.PageCount(); }
    bool WritePageJpeg(int index, const std::string& path) override {
        if (!pages_.WritePageJpeg(index, path)) return false;
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (!error) bytes_ += size;
        return true;
    }
    bool PageHasImage(int index) override { return pages_.PageHasImage(index); }
    int PagesAtOnce() override { return pages_.PagesAtOnce(); }
    bool GetShownPage(int index, imbrel::ShownPage* page) override { return pages_.GetShownPage(index, page); }
    unsigned long long Bytes() const { return bytes_; }

private:
    imbrel::PageSource& pages_;
    std::atomic<unsigned long long> bytes_{0};  // workers make the JPEGs
};

// 0 when every page is in the PDF; otherwise 1, or 2 + the pages left out.
// With `jpegBytes`, the sum of the pages' JPEGs is written into that file.
int WritePdf(const std::string& document, const std::string& folder, const std::string& out,
             const char* jpegBytes) {
    imbrel::CImbrelDoc doc;
    if (!doc.OnOpenDocument(document)) return 1;
    imbrel::DocumentPages pages(doc);
    CountedPages counted(pages);
    HPDF_Doc pdf = imbrel::NewPdfDocument();
    if (!pdf) return 1;
    const int empty = imbrel::MakePdf(pdf, folder, counted, [](const std::string&) {});
    const bool saved = imbrel::SavePdf(pdf, out);
    HPDF_Free(pdf);
    if (jpegBytes && !orvo::files::WriteFileAtomic(jpegBytes, std::to_string(counted.Bytes()))) return 1;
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

// The peak memory of the export of 50, 200 and 400 pages beside its goal:
// the sum of the pages' JPEGs + 64 MB. False when an export failed.
bool PrintMemoryGoal(const std::string& self, const std::string& folder, int samples) {
    constexpr double kMiB = 1024.0 * 1024.0;
    constexpr double kAllowance = 64e6;  // bytes besides the JPEGs
    std::printf("\npeak memory of imbrel's export, %d samples each (goal: at most its pages' JPEGs + 64 MB):\n",
                samples);
    bool ran = true;
    for (const int count : {50, 200, 400}) {
        const std::string sub = folder + "/memory-" + std::to_string(count);
        std::error_code made;
        std::string document;
        std::vector<std::string> jpegs;
        if (!std::filesystem::create_directories(sub + "/xtd", made) || !MakeDocument(sub, count, &document, &jpegs)) {
            std::printf("  %3d pages: the document could not be made\n", count);
            ran = false;
            continue;
        }
        const std::string sum = sub + "/jpeg-bytes";
        const Side side = Sample("imbrel", samples, [&] {
            return Run({self, "--work-pdf", document, sub + "/xtd", sub + "/out.pdf", sum});
        });
        std::string text;
        const double jpegBytes = orvo::paths::ReadFile(sum, &text) ? std::atof(text.c_str()) : 0;
        std::vector<double> peaks;
        for (const Figures& f : side.samples) peaks.push_back(f.peakKiB * 1024.0 / kMiB);
        const double bound = (jpegBytes + kAllowance) / kMiB;
        std::printf("  %3d pages: peak %s MiB, its JPEGs %.0f MiB, so at most %.0f MiB: %s\n", count,
                    orvo::bench::Text(orvo::bench::SpreadOf(peaks), "%.0f").c_str(), jpegBytes / kMiB, bound,
                    !side.Ok() || jpegBytes <= 0 ? "FAILED"
                    : side.PeakKiB() * 1024.0 <= jpegBytes + kAllowance ? "met"
                                                                        : "NOT met");
        ran = ran && side.Ok() && jpegBytes > 0;
        std::filesystem::remove_all(sub, made);
    }
    return ran;
}

}  // namespace

int main(int argc, char** argv) {
    // The sides this program runs as processes of their own.
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--work-pdf") == 0)
        return WritePdf(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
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

    std::string document;
    std::vector<std::string> jpegs;
    if (!MakeDocument(folder, pages, &document, &jpegs)) {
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

    PrintGoal(sides[0], sides[1], 1.3);
    const bool memoryRan = PrintMemoryGoal(self, folder, samples);

    const std::string crafted = folder + "/crafted.ibd";
    if (MakeCraftedDocument(crafted)) {
        Figures f = Run({self, "--work-pdf", crafted, xtd, out + "/crafted.pdf"});
        std::printf("the crafted document (%.1f MB, 8 pages of 8192x8192): %.2f s, peak %.0f MiB, %s\n",
                    std::filesystem::file_size(crafted) / 1e6, f.seconds, f.peakKiB / 1024.0,
                    f.ok ? "every page written (FAILED: the pages should be refused)"
                         : "its pages refused beyond the cap, the PDF written without them");
    }
    RemoveFolder(folder);
    return sides[0].Ok() && sides[1].Ok() && memoryRan ? 0 : 1;
}
