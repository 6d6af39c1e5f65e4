#include "scanner/output/ui/page_printout.h"

#include <wx/dc.h>


namespace imbrel {

PagePrintout::PagePrintout(PageSource& pages, bool selectionOnly, int screenWidth, TraceFn trace)
    : wxPrintout("imbrel"),
      pages_(pages),
      selectionOnly_(selectionOnly),
      screenWidth_(screenWidth),
      trace_(std::move(trace)) {}

bool PagePrintout::HasPage(int page) { return page >= 1 && page <= pages_.PageCount(); }

void PagePrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = *pageFrom = 1;
    *maxPage = *pageTo = pages_.PageCount();
}

PrintMapping PagePrintout::Mapping() const {
    int w = 0;
    int h = 0;
    GetPageSizePixels(&w, &h);
    return PrintMapping{screenWidth_, w};
}

bool PagePrintout::OnPrintPage(int page) {
    if (trace_) trace_("imbrelview -- OnPrint");
    wxDC* dc = GetDC();
    if (!dc) return false;
    // Logical units are printer pixels with the origin at the printable
    // area's top-left corner, also when a preview draws smaller.
    int pageWidth = 0;
    int pageHeight = 0;
    GetPageSizePixels(&pageWidth, &pageHeight);
    int dcWidth = 0;
    int dcHeight = 0;
    dc->GetSize(&dcWidth, &dcHeight);
    const double scale = pageWidth > 0 && dcWidth > 0 ? static_cast<double>(dcWidth) / pageWidth : 1.0;
    dc->SetUserScale(scale, scale);
    dc->SetDeviceOrigin(0, 0);
    dc->SetLogicalOrigin(0, 0);
    ShownPage shown;
    if (!pages_.GetShownPage(page - 1, &shown)) return true;
    wxImage image = PrintedImage(shown, selectionOnly_, Mapping());
    if (!image.IsOk()) return true;  // nothing to draw: a blank page
    if (trace_) trace_("CImbrelView::OnDraw - creating LBitmap -- leadtools bitmap object");
    dc->DrawBitmap(wxBitmap(image), 0, 0);
    return true;
}

wxImage PrintedImage(const ShownPage& page, bool selectionOnly, const PrintMapping& mapping) {
    PrintedPart part;
    if (!FindPrintedPart(page, selectionOnly, mapping, &part)) return wxImage();
    wxImage image(part.right - part.left, part.bottom - part.top, false);
    unsigned char* rgb = image.GetData();
    for (int y = part.top; y < part.bottom; ++y) {
        for (int x = part.left; x < part.right; ++x) {
            uint32_t p = page.pixels[static_cast<size_t>(y) * page.width + x];
            *rgb++ = static_cast<unsigned char>(p >> 16);
            *rgb++ = static_cast<unsigned char>(p >> 8);
            *rgb++ = static_cast<unsigned char>(p);
        }
    }
    image.Rescale(part.deviceWidth, part.deviceHeight, wxIMAGE_QUALITY_BILINEAR);
    return image;
}

}  // namespace imbrel
