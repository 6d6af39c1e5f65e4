/*
 * Keeps what the view shows of the current page: a decoded and adjusted copy of its image, its
 * zoom scale and its selection. It also acts on the page for zoom, rotation, cropping and
 * adjustments. LoadPage remembers the page fields it last showed and rebuilds the display only
 * when one of them changes or a reload is forced. Commands that change the page either update
 * those remembered fields or call LoadPage, so the next comparison stays correct. Scale and crop
 * changes mark the document modified and start the document's size worker for the page.
 */
#include "scanner/core/view_model.h"

#include <utility>

#include <algorithm>

#include "scanner/core/imbrel_app.h"
#include "scanner/image/image_ops.h"

namespace imbrel {

// Turns a selection in displayed pixels into image pixels. With height 1000, scale 50, top 100 and
// bottom 300: hs is 500, fromBottomLow is (500-300)*100/50 = 400 and fromBottomHigh is 800, giving
// top 200 and bottom 600. A left of 40 becomes 80. A scale of 0 or less gives an empty rect.
PageRect CropRectInImage(const PageRect& s, int imageHeight, int scale) {
    if (scale <= 0) return {};
    const int hs = imageHeight * scale / 100;
    // Rows are counted from the bottom edge, as the trim step counts them.
    const int fromBottomLow = (hs - s.bottom) * 100 / scale;
    const int fromBottomHigh = (hs - s.top) * 100 / scale;
    return {s.left * 100 / scale, imageHeight - fromBottomHigh, s.right * 100 / scale, imageHeight - fromBottomLow};
}

// Zoom moves in steps of 20 within 20 to 200: 190 enlarges to 200, and both 30 and 40 reduce to
// 20.
int EnlargedScale(int scale) { return std::min(scale + 20, 200); }
int ReducedScale(int scale) { return scale >= 40 ? scale - 20 : 20; }

CScannedBitmap* CImbrelViewModel::GetPage(int index) {
    return doc_.Page(index < 0 ? doc_.currentPage : index);
}

bool CImbrelViewModel::LoadPage(bool force, int index) {
    // An empty display always reloads, so a page that could not be shown is tried again.
    if (display_.IsEmpty()) force = true;
    int pageIndex = index < 0 ? doc_.currentPage : index;
    CScannedBitmap* page = GetPage(index);
    if (!page) {
        selection = {};
        display_.Free();
        return false;
    }
    // When nothing has changed since the last showing, the display is kept and false reports that
    // nothing was reloaded.
    if (!force && pageIndex == shownPage_ && page->type == shownType_ && page->sizeIndex == shownSize_ &&
        page->colour == shownColour_ && page->displayScale == shownScale_ && page->sharpness == shownSharpness_ &&
        page->brightness == shownBrightness_ && page->contrast == shownContrast_ && page->selection == shownSelection_)
        return false;
    shownPage_ = pageIndex;
    shownType_ = page->type;
    shownSize_ = page->sizeIndex;
    shownColour_ = page->colour;
    shownScale_ = page->displayScale;
    shownSharpness_ = page->sharpness;
    shownBrightness_ = page->brightness;
    shownContrast_ = page->contrast;
    shownSelection_ = page->selection;
    // The page's own pixels, or its stored image decoded for this showing.
    std::string why;
    display_ = page->content.Copy(&why);
    // A page that has an image but cannot be copied is traced, and the display stays empty.
    if (display_.IsEmpty() && page->HasImage())
        WriteTraceF("CImbrelView::LoadPage - page %d is not shown: %s", pageIndex + 1, why.c_str());
    // The adjustments run in the same order as storing does (sharpen, brightness, contrast), each
    // only when nonzero. The display stays unscaled, and scale_ carries the zoom.
    if (page->sharpness) display_ = Sharpen(std::move(display_), page->sharpness);
    if (page->brightness) display_ = ChangeIntensity(std::move(display_), page->brightness);
    if (page->contrast) display_ = ChangeContrast(std::move(display_), page->contrast);
    selection = page->selection;
    scale_ = page->displayScale;
    return true;
}

bool CImbrelViewModel::CanEnlarge() {
    CScannedBitmap* page = GetPage();
    return page && !display_.IsEmpty() && page->displayScale < 200;
}

bool CImbrelViewModel::CanReduce() {
    CScannedBitmap* page = GetPage();
    return page && !display_.IsEmpty() && page->displayScale > 20;
}

bool CImbrelViewModel::CanRotate() { return GetPage() && !display_.IsEmpty(); }

void CImbrelViewModel::OnEnlarge() {
    WriteTrace("CImbrelView::OnEnlarge");
    SetScale(EnlargedScale(scale_));
}

void CImbrelViewModel::OnReduce() { SetScale(ReducedScale(scale_)); }

void CImbrelViewModel::SetScale(int scale) {
    CScannedBitmap* page = GetPage();
    if (!page) return;
    page->displayScale = scale;
    // shownScale_ is set as well, so the next LoadPage does not rebuild the pixels for a scale
    // change alone.
    scale_ = shownScale_ = scale;
    doc_.SetModifiedFlag(true);
    doc_.StartSizeWorker(*page);
}

void CImbrelViewModel::OnRotate() {
    CScannedBitmap* page = GetPage();
    if (!page) return;
    SharedImage image = page->content.Image();
    if (!image) return;
    // The rotated image replaces the page's image, and the forced reload rebuilds the display from
    // it.
    doc_.SetPageImage(*page, Rotate90(*image), true);
    LoadPage(true);
    doc_.SetModifiedFlag(true);
}

void CImbrelViewModel::OnCrop() {
    WriteTrace("CImbrelView::OnCrop");
    CScannedBitmap* page = GetPage();
    if (!page || selection.IsEmpty()) return;
    SharedImage image = page->content.Image();
    if (!image) return;
    PageRect r = CropRectInImage(selection, image->Height(), page->displayScale);
    // Trim takes left, top, width and height. The unscaled display has the image's size, so the
    // same rect trims both. Clearing the selection in all three places keeps LoadPage's comparison
    // matching.
    doc_.SetPageImage(*page, Trim(*image, r.left, r.top, r.Width(), r.bottom - r.top), true);
    display_ = Trim(display_, r.left, r.top, r.Width(), r.bottom - r.top);
    page->selection = {};
    selection = {};
    shownSelection_ = {};
    doc_.SetModifiedFlag(true);
    doc_.StartSizeWorker(*page);
}

void CImbrelViewModel::ApplyAdjustments(int brightness, int contrast, int sharpness) {
    CScannedBitmap* page = GetPage();
    if (!page) return;
    page->sharpness = sharpness;
    page->brightness = brightness;
    page->contrast = contrast;
    // Not forced: LoadPage sees the changed adjustment fields and rebuilds the display.
    LoadPage(false);
    doc_.SetModifiedFlag(true);
}

void CImbrelViewModel::SetSelectionFromDrag(PageRect r, int scrollX, int scrollY) {
    CScannedBitmap* page = GetPage();
    if (!page || display_.IsEmpty()) return;
    // A drag may run in any direction, so its corners are ordered, shifted by the scroll into page
    // coordinates, then clamped to the scaled display (an 800-pixel-wide display at 50 gives a
    // width of 400).
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    r.left += scrollX;
    r.right += scrollX;
    r.top += scrollY;
    r.bottom += scrollY;
    const int w = display_.Width() * scale_ / 100, h = display_.Height() * scale_ / 100;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, w);
    r.bottom = std::min(r.bottom, h);
    page->selection = r;
    selection = r;
    shownSelection_ = r;
}

std::string CImbrelViewModel::ImagePaneText() const {
    return Format("%dx%d %d-bit %s", display_.Width(), display_.Height(), display_.BitsPerPixel(),
                  display_.IsGray() ? "gray" : "color");
}

std::string CImbrelViewModel::SizePaneText() {
    unsigned total = 0;
    bool unknown = false;
    for (const auto& page : doc_.pages) {
        total += static_cast<unsigned>(page->compressedSize);
        // A compressed size of 0 counts as unknown. While any page is unknown, the previous text
        // is kept so the pane never shows a partial total; the first call always computes one.
        if (page->compressedSize == 0) unknown = true;
    }
    if (unknown && !sizePane_.empty()) return sizePane_;
    CScannedBitmap* page = GetPage();
    sizePane_ = Format("Size page: %u total: %u", page ? static_cast<unsigned>(page->compressedSize) : 0u, total);
    return sizePane_;
}

std::string CImbrelViewModel::ZoomPaneText() const { return Format("%d%%", scale_); }

}  // namespace imbrel
