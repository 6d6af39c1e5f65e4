// Interactive printing and print preview through the toolkit's printing
// framework: one printed page per document page, drawn as the unattended
// printing draws it.
#pragma once

#include <wx/print.h>

#include "scanner/output/page_printer.h"
#include "scanner/output/page_source.h"

namespace imbrel {

class PagePrintout : public wxPrintout {
public:
    // screenWidth: the screen's width in pixels (the window extent of the
    // screen-to-printer mapping).
    PagePrintout(PageSource& pages, bool selectionOnly, int screenWidth, TraceFn trace);

    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnPrintPage(int page) override;

    // The printer pixels a screen pixel becomes on this printout's page.
    PrintMapping Mapping() const;

private:
    PageSource& pages_;
    bool selectionOnly_;
    int screenWidth_;
    TraceFn trace_;
};

// The part of a shown page that is printed, at its printed size in printer
// pixels; an invalid image when nothing is printed.
wxImage PrintedImage(const ShownPage& page, bool selectionOnly, const PrintMapping& mapping);

}  // namespace imbrel
