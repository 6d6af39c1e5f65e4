#include "scanner/output/ui/page_printout.h"

#include <wx/dc.h>
#include <wx/paper.h>

#include <cmath>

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

void PagePrintout::LayOutFor(const orvo::print::Printer& printer) { printer_ = printer; }

wxPrintData PagePrintout::PreviewData() const {
    wxPrintData data;
    if (!printer_) return data;
    const orvo::print::Paper& paper = printer_->paper;
    // The preview shows a paper of the toolkit's list, found by its size
    // in tenths of a millimetre; one it does not know shows as A4, with the
    // printer's paper stretched onto it.
    const wxSize tenthsMm(static_cast<int>(std::lround(paper.width * 254 / 72)),
                          static_cast<int>(std::lround(paper.height * 254 / 72)));
    const wxPrintPaperType* type = wxThePrintPaperDatabase->FindPaperType(tenthsMm);
    data.SetPaperId(type ? type->GetId() : wxPAPER_NONE);
    data.SetPaperSize(wxSize(tenthsMm.x / 10, tenthsMm.y / 10));
    data.SetOrientation(wxPORTRAIT);
    data.SetQuality(printer_->dpiX);
    return data;
}

PagePrintout::Sheet PagePrintout::CurrentSheet() const {
    Sheet sheet;
    if (printer_) {
        const orvo::print::Paper& paper = printer_->paper;
        sheet.paperWidth = paper.width * printer_->dpiX / 72.0;
        sheet.paperHeight = paper.height * printer_->dpiY / 72.0;
        sheet.left = paper.left * printer_->dpiX / 72.0;
        sheet.top = paper.top * printer_->dpiY / 72.0;
        sheet.printableWidth = orvo::print::PrintableWidthPixels(*printer_);
        sheet.printableHeight = orvo::print::PrintableHeightPixels(*printer_);
        return sheet;
    }
    // The toolkit's own: the page is the printable area, the paper
    // rectangle is relative to its corner.
    GetPageSizePixels(&sheet.printableWidth, &sheet.printableHeight);
    const wxRect paper = GetPaperRectPixels();
    sheet.paperWidth = paper.width > 0 ? paper.width : sheet.printableWidth;
    sheet.paperHeight = paper.height > 0 ? paper.height : sheet.printableHeight;
    sheet.left = -paper.x;
    sheet.top = -paper.y;
    return sheet;
}

PrintMapping PagePrintout::Mapping() const { return PrintMapping{screenWidth_, CurrentSheet().printableWidth}; }

bool PagePrintout::OnPrintPage(int page) {
    if (trace_) trace_("imbrelview -- OnPrint");
    wxDC* dc = GetDC();
    if (!dc) return false;
    // Logical units are printer pixels with the origin at the printable
    // area's top-left corner and drawing clipped to that area, as on the
    // printer's paper; the surface is the whole paper, smaller in a preview.
    const Sheet sheet = CurrentSheet();
    int dcWidth = 0;
    int dcHeight = 0;
    dc->GetSize(&dcWidth, &dcHeight);
    const double scaleX = sheet.paperWidth > 0 && dcWidth > 0 ? dcWidth / sheet.paperWidth : 1.0;
    const double scaleY = sheet.paperHeight > 0 && dcHeight > 0 ? dcHeight / sheet.paperHeight : 1.0;
    dc->SetUserScale(scaleX, scaleY);
    dc->SetDeviceOrigin(static_cast<wxCoord>(std::lround(sheet.left * scaleX)),
                        static_cast<wxCoord>(std::lround(sheet.top * scaleY)));
    dc->SetLogicalOrigin(0, 0);
    dc->DestroyClippingRegion();
    dc->SetClippingRegion(0, 0, sheet.printableWidth, sheet.printableHeight);
    ShownPage shown;
    if (!pages_.GetShownPage(page - 1, &shown)) return true;
    const PrintMapping mapping = Mapping();
    wxImage image = PrintedImage(shown, selectionOnly_, mapping);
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
