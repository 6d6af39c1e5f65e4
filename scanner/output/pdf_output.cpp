#include "scanner/output/pdf_output.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/helpers/files.h"
#include "platform/helpers/ordered_work.h"
#include "scanner/output/temp_files.h"

namespace imbrel {

namespace {

void IgnoreErrors(HPDF_STATUS, HPDF_STATUS, void*) {}

// A page's JPEG as a worker made it.
struct PreparedPage {
    std::string path;  // empty when no file could be made
    bool written = false;
};

// One page, in order: a Letter portrait page and its image on it. True
// when the image is on the page.
bool AddPage(HPDF_Doc pdf, const PreparedPage& prepared, const TraceFn& trace) {
    bool placed = false;
    try {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Image image = prepared.written ? HPDF_LoadJpegImageFromFile(pdf, prepared.path.c_str()) : nullptr;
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
            placed = true;
        }
    } catch (const std::exception& e) {
        trace(std::string("CImbrelView::MakePDF - ") + e.what());
    }
    // The document holds the JPEG it read: the file has done its part.
    if (!prepared.path.empty()) std::remove(prepared.path.c_str());
    return placed;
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

// libharu's own allocator, not its memory pool: the pool gives back
// nothing before the document is freed, so every list and buffer the
// document outgrew would stay beside the JPEGs it holds.
HPDF_Doc NewPdfDocument() { return HPDF_NewEx(IgnoreErrors, nullptr, nullptr, 0, nullptr); }

int MakePdf(HPDF_Doc pdf, const std::string& folder, PageSource& source, const TraceFn& trace) {
    trace("CImbrelView::MakePDF - Making PDF");
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetPageMode(pdf, HPDF_PAGE_MODE_USE_OUTLINE);
    const int count = source.PageCount();
    std::vector<PreparedPage> prepared(static_cast<size_t>(std::max(count, 0)));
    std::mutex traceMutex;  // workers trace too

    auto prepare = [&](int index) {
        PreparedPage& page = prepared[static_cast<size_t>(index)];
        try {
            const std::string name = CreateTemporaryName(folder, ".jpg");
            page.path = name.empty() ? std::string() : folder + "/" + name;
            {
                std::lock_guard lock(traceMutex);
                trace("CImbrelView::GetTemporaryFilename");
                trace("Getting temporary filename: " + name + "\n");
                trace("Creating tmp file for jpeg conversion: " + page.path);
            }
            page.written = !page.path.empty() && source.WritePageJpeg(index, page.path);
        } catch (const std::exception& e) {
            std::lock_guard lock(traceMutex);
            trace(std::string("CImbrelView::MakePDF - ") + e.what());
        }
    };
    int leftEmpty = 0;
    auto add = [&](int index) {
        if (!AddPage(pdf, prepared[static_cast<size_t>(index)], trace) && source.PageHasImage(index)) ++leftEmpty;
    };

    // Workers make the JPEGs of the next few pages while this thread puts
    // them into the document in page order.
    orvo::threads::PrepareAheadInOrder(count, source.PagesAtOnce(), prepare, add);
    return leftEmpty;
}

bool SavePdf(HPDF_Doc pdf, const std::string& path) {
    // The platform's atomic write; libharu writes only to a file it opens
    // by name, so it is given the temporary file's name (private and
    // locked from its creation) and the commit syncs it and puts it in place.
    orvo::files::AtomicFile file(path);
    if (!file.ok()) return false;
    if (HPDF_SaveToFile(pdf, file.TempPath().c_str()) != HPDF_OK) {
        HPDF_ResetError(pdf);
        return false;  // the temporary file goes with `file`
    }
    return file.Commit();
}

}  // namespace imbrel
