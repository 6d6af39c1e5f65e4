// The document's pages as PDF output and printing see them.
#pragma once

#include "scanner/core/imbrel_doc.h"
#include "scanner/core/pixel_budget.h"
#include "scanner/output/page_source.h"

namespace imbrel {

class DocumentPages : public PageSource {
public:
    explicit DocumentPages(CImbrelDoc& doc) : doc_(doc) {}
    int PageCount() override;
    // MakePage: the stored image, without display scale and adjustments, as
    // JPEG. JPEG has no 1-bit form: a 1-bit page is written as 8-bit gray.
    // Safe from several threads at once; the pages decoded at once keep
    // to the operation's pixel budget.
    bool WritePageJpeg(int index, const std::string& path) override;
    bool PageHasImage(int index) override;
    int PagesAtOnce() override;
    // The image with the page's sharpness, brightness and contrast applied.
    bool GetShownPage(int index, ShownPage* page) override;

private:
    CImbrelDoc& doc_;
    PixelBudget budget_;
};

// A page image as 0x00RRGGBB pixels.
void ToShownPixels(const PageImage& image, ShownPage* page);

}  // namespace imbrel
