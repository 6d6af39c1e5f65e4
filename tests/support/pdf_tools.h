// Looking into PDF files with Debian's PDF tools (qpdf, poppler-utils).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvo::test {

// qpdf --check accepts the file.
bool PdfIsValid(const std::string& path);

// Number of pages, -1 when the file cannot be read.
int PdfPageCount(const std::string& path);

// The file rewritten by qpdf with plain, uncompressed streams: the
// content streams can be read as text.
std::string PdfAsText(const std::string& path);

struct PdfImage {
    int page = 0;
    int width = 0;
    int height = 0;
};
// Every image placed on a page, as pdfimages -list reports it.
std::vector<PdfImage> PdfImages(const std::string& path);

struct GrayPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// One page rendered in gray at `dpi`; empty when it cannot be rendered.
GrayPixels RenderPdfPage(const std::string& path, int page, int dpi);

}  // namespace orvo::test
