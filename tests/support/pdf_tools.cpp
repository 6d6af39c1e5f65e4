/*
 * Wraps command-line PDF tools run through RunProgram. qpdf checks files, counts pages and
 * rewrites them in readable form. pdfimages lists images, and pdftoppm renders a page to a binary
 * gray PGM that is parsed here into pixels.
 */
#include "pdf_tools.h"

#include <cstdlib>
#include <sstream>

#include "test_env.h"

namespace orvo::test {

bool PdfIsValid(const std::string& path) { return RunProgram({"qpdf", "--check", path}) == 0; }

int PdfPageCount(const std::string& path) {
    std::string out;
    if (RunProgram({"qpdf", "--show-npages", path}, &out) != 0) return -1;
    // atoi reads the leading number and stops at the newline.
    return std::atoi(out.c_str());
}

std::string PdfAsText(const std::string& path) {
    const std::string out = MakeTempFolder("qdf") + "/plain.pdf";
    RunProgram({"qpdf", "--qdf", "--object-streams=disable", "--stream-data=uncompress", path, out});
    return ReadFile(out);
}

std::vector<PdfImage> PdfImages(const std::string& path) {
    std::string out;
    std::vector<PdfImage> images;
    if (RunProgram({"pdfimages", "-list", path}, &out) != 0) return images;
    std::istringstream lines(out);
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
        if (++row <= 2) continue;  // heading and rule
        std::istringstream fields(line);
        PdfImage image;
        int number = 0;
        std::string type;
        // Columns are page, image number, type, width and height; lines that do not parse that far
        // are skipped.
        if (fields >> image.page >> number >> type >> image.width >> image.height) images.push_back(image);
    }
    return images;
}

GrayPixels RenderPdfPage(const std::string& path, int page, int dpi) {
    GrayPixels image;
    const std::string prefix = MakeTempFolder("render") + "/page";
    const std::string p = std::to_string(page);
    if (RunProgram({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", p, "-l", p, "-singlefile", path, prefix}) !=
        0) {
        return image;
    }
    std::string bytes = ReadFile(prefix + ".pgm");
    std::istringstream in(bytes);
    std::string magic;
    int max = 0;
    in >> magic >> image.width >> image.height >> max;
    // Skips the single whitespace byte after the maximum value, so tellg points at the first pixel
    // byte.
    in.get();
    if (magic != "P5" || max != 255 || image.width <= 0 || image.height <= 0) return GrayPixels{};
    size_t size = static_cast<size_t>(image.width) * image.height;
    size_t offset = static_cast<size_t>(in.tellg());
    // A file with fewer than width x height bytes after the header yields an empty image.
    if (bytes.size() < offset + size) return GrayPixels{};
    image.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                        bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
    return image;
}

}  // namespace orvo::test
