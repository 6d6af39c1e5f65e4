// Interactive printing and print preview through the toolkit's printing
// framework: one printed page per document page, drawn as the unattended
// printing draws it.
#pragma once

#include <wx/print.h>

#include <optional>

#include "platform/winapi/print/printers.h"
#include "scanner/output/page_printer.h"
#include "scanner/output/page_source.h"

namespace imbrel {

class PagePrintout : public wxPrintout {
public:
    // screenWidth: the screen's width in pixels (the window extent of the
    // screen-to-printer mapping).
    PagePrintout(PageSource& pages, bool selectionOnly, int screenWidth, TraceFn trace);

    // Lays the pages out as a job to that printer puts them on paper: its
    // printable area and resolution, the drawing surface being its whole
    // paper. Without a printer the toolkit's page and paper are used.
    void LayOutFor(const orvo::print::Printer& printer);
    // What a preview of this printout is given so that it shows the
    // printer's paper (the toolkit's default paper without a printer).
    wxPrintData PreviewData() const;

    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnPrintPage(int page) override;

    // The printer pixels a screen pixel becomes on this printout's page.
    PrintMapping Mapping() const;

private:
    // The paper in printer pixels and the printable area on it.
    struct Sheet {
        double paperWidth = 0, paperHeight = 0;
        double left = 0, top = 0;  // the printable area's corner
        int printableWidth = 0, printableHeight = 0;
    };
    Sheet CurrentSheet() const;

    PageSource& pages_;
    bool selectionOnly_;
    int screenWidth_;
    TraceFn trace_;
    std::optional<orvo::print::Printer> printer_;
};

// The part of a shown page that is printed, at its printed size in printer
// pixels; an invalid image when nothing is printed.
wxImage PrintedImage(const ShownPage& page, bool selectionOnly, const PrintMapping& mapping);

}  // namespace imbrel
