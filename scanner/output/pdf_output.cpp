#include "scanner/output/pdf_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "scanner/output/temp_files.h"

namespace imbrel {

namespace {

void IgnoreErrors(HPDF_STATUS, HPDF_STATUS, void*) {}

// One page: its JPEG, a Letter portrait page and the image on it.
void AddPage(HPDF_Doc pdf, const std::string& folder, int index, PageSource& source, const TraceFn& trace) {
    std::string path;
    try {
        const std::string name = CreateTemporaryName(folder, ".jpg");
        path = name.empty() ? std::string() : folder + "/" + name;
        trace("CImbrelView::GetTemporaryFilename");
        trace("Getting temporary filename: " + name + "\n");
        trace("Creating tmp file for jpeg conversion: " + path);
        const bool written = !path.empty() && source.WritePageJpeg(index, path);

        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Image image = written ? HPDF_LoadJpegImageFromFile(pdf, path.c_str()) : nullptr;
        if (image && (HPDF_Image_GetWidth(image) == 0 || HPDF_Image_GetHeight(image) == 0)) image = nullptr;
        if (!image) {
            // libharu's errors are sticky: left set, every later page and
            // the save would fail too. The page stays empty.
            HPDF_ResetError(pdf);
        }
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_PORTRAIT);
        if (image) {
            ImagePlacement at = PlaceImage(HPDF_Page_GetWidth(page), HPDF_Page_GetHeight(page),
                                           HPDF_Image_GetWidth(image), HPDF_Image_GetHeight(image));
            HPDF_Page_Concat(page, at.scale, 0, 0, at.scale, 0, 0);
            HPDF_Page_DrawImage(page, image, at.x, at.y, at.width, at.height);
        }
    } catch (const std::exception& e) {
        trace(std::string("CImbrelView::MakePDF - ") + e.what());
    }
    if (!path.empty()) std::remove(path.c_str());
}

}  // namespace

ImagePlacement PlaceImage(float pageWidth, float pageHeight, unsigned imageWidth, unsigned imageHeight) {
    ImagePlacement at;
    const float iw = static_cast<float>(imageWidth);
    const float ih = static_cast<float>(imageHeight);
    const float sx = pageWidth / iw;
    const float sy = pageHeight / ih;
    at.scale = 1;
    if (sx < 1) at.scale = sx;
    if (sy < 1 && sy < at.scale) at.scale = sy;
    at.x = 0;
    at.y = pageHeight / at.scale - ih;
    at.width = iw;
    at.height = ih;
    return at;
}

HPDF_Doc NewPdfDocument() { return HPDF_New(IgnoreErrors, nullptr); }

void MakePdf(HPDF_Doc pdf, const std::string& folder, PageSource& source, const TraceFn& trace) {
    trace("CImbrelView::MakePDF - Making PDF");
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetPageMode(pdf, HPDF_PAGE_MODE_USE_OUTLINE);
    const int count = source.PageCount();
    for (int i = 0; i < count; ++i) AddPage(pdf, folder, i, source, trace);
}

bool SavePdf(HPDF_Doc pdf, const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = CreateTemporaryName(folder, ".part");
    if (name.empty()) return false;
    const std::string temp = folder + "/" + name;
    bool ok = HPDF_SaveToFile(pdf, temp.c_str()) == HPDF_OK;
    if (!ok) HPDF_ResetError(pdf);
    if (ok) {
        // Readable like any file the user saves; the temp name started private.
        mode_t mask = umask(0);
        umask(mask);
        chmod(temp.c_str(), 0666 & ~mask);
        int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && fsync(fd) == 0;
        if (fd >= 0) close(fd);
    }
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace imbrel
