/*
 * Builds a PDF of the document's pages, saves it under a name derived from a unique temporary file
 * in the given folder, and opens it. The result records how far that got, and created stays true
 * even when a later step fails.
 */
#include "scanner/output/view_pdf.h"

#include "platform/winapi/msgbox.h"
#include "platform/winapi/shell_open.h"
#include "platform/winapi/temp_files.h"
#include "scanner/output/pdf_output.h"
#include "scanner/output/temp_files.h"

namespace imbrel {

ViewPdfResult ViewPdf(const std::string& folder, PageSource& source, bool logging, const TraceFn& trace) {
    ViewPdfResult result;
    HPDF_Doc pdf = NewPdfDocument();
    if (!pdf) {
        trace("Could not create PDF document!");
        if (!logging) orvo::msgbox::Show("Imbrel", "Could not create PDF document!\n");
        return result;
    }
    result.created = true;
    trace("On PDF View");
    MakePdf(pdf, folder, source, trace);
    orvo::temp::GetTempFileName(folder, "orvo", 0, &result.tmpPath);
    // Without a temporary name, no PDF is saved or opened.
    if (!result.tmpPath.empty()) {
        result.pdfPath = PdfNameFor(result.tmpPath);
        if (SavePdf(pdf, result.pdfPath)) result.opened = orvo::shell::OpenDocument(result.pdfPath);
    }
    HPDF_Free(pdf);
    return result;
}

}  // namespace imbrel
