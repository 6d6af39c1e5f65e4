/*
 * Adapts the document's pages to the page source that PDF output and printing read: JPEG files of
 * the stored images, and the shown image, with its adjustments and selection, as RGB pixels. Both
 * paths hold a PixelShare on budget_ for as long as the decoded pixels live.
 */
#include "scanner/runs/document_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/helpers/files.h"
#include "platform/helpers/reused_threads.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/image/image_codec.h"
#include "scanner/image/image_ops.h"

namespace imbrel {

int DocumentPages::PageCount() { return doc_.GetPageCount(); }

bool DocumentPages::WritePageJpeg(int index, const std::string& path) {
    WriteTrace("CImbrelView::MakePage - Making PDF Page");
    CScannedBitmap* page = doc_.Page(index);
    std::string bytes;
    // This default reason stands when the page or its image is missing; Image and a failed encode
    // replace it.
    std::string why = "the page has no image";
    if (page && page->HasImage()) {
        PixelShare share(budget_, page->content.Pixels());
        SharedImage image = page->content.Image(&why);
        if (image && !EncodeJpeg(*image, kExportJpegQuality, &bytes)) why = "its image could not be encoded";
    }
    if (bytes.empty()) {
        WriteTraceF("CImbrelView::MakePage - page %d is left empty: %s", index + 1, why.c_str());
        return false;
    }
    // O_NOFOLLOW makes the open fail on a symbolic link at the path, and 0600 keeps a new file
    // private to the owner.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = orvo::files::WriteAll(fd, bytes);
    // The file is closed even after a short write, and success needs both the write and the close.
    return close(fd) == 0 && written;
}

bool DocumentPages::PageHasImage(int index) {
    CScannedBitmap* page = doc_.Page(index);
    return page && page->HasImage();
}

// Each page in the making holds its decoded pixels (about 20 MB for a
// colour A4 page at 200 dpi) beside the JPEGs the PDF document already
// holds: two at once keep an export within those JPEGs + 64 MB.
int DocumentPages::PagesAtOnce() { return static_cast<int>(std::min(2u, orvo::threads::UsableProcessors())); }

void ToShownPixels(const PageImage& image, ShownPage* page) {
    page->width = image.Width();
    page->height = image.Height();
    page->pixels.clear();
    if (image.IsEmpty()) return;
    page->pixels.reserve(static_cast<size_t>(page->width) * page->height);
    const int bits = image.BitsPerPixel();
    for (int y = 0; y < page->height; ++y) {
        std::vector<uint8_t> row = image.PackedRow(y);
        for (int x = 0; x < page->width; ++x) {
            uint32_t rgb = 0;
            if (bits == 1) {
                // A set bit is black, most significant bit first: for x = 10 the bit is bit 5 of
                // row byte 1.
                rgb = (row[x / 8] >> (7 - x % 8)) & 1 ? 0x000000 : 0xFFFFFF;
            } else if (bits == 8) {
                // Gray is copied into all three channels, so 0x80 becomes 0x808080.
                rgb = row[x] * 0x010101u;
            } else {
                // Any other depth is read as three bytes per pixel, in red, green, blue order.
                rgb = (uint32_t(row[x * 3]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3 + 2];
            }
            page->pixels.push_back(rgb);
        }
    }
}

bool DocumentPages::GetShownPage(int index, ShownPage* shown) {
    CScannedBitmap* page = doc_.Page(index);
    if (!page) return false;
    std::string why;
    PixelShare share(budget_, page->content.Pixels());
    PageImage image = page->content.Copy(&why);
    // An empty copy still gives a shown page, which prints blank; it is traced only when the page
    // did have an image.
    if (image.IsEmpty() && page->HasImage())
        WriteTraceF("CImbrelView::OnPrint - page %d is left blank: %s", index + 1, why.c_str());
    // The adjustments run in this order, and each one only when it is non-zero.
    if (page->sharpness != 0) image = Sharpen(std::move(image), page->sharpness);
    if (page->brightness != 0) image = ChangeIntensity(std::move(image), page->brightness);
    if (page->contrast != 0) image = ChangeContrast(std::move(image), page->contrast);
    ToShownPixels(image, shown);
    shown->scale = page->displayScale;
    shown->left = page->selection.left;
    shown->top = page->selection.top;
    shown->right = page->selection.right;
    shown->bottom = page->selection.bottom;
    return true;
}

}  // namespace imbrel
