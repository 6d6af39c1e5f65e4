// The PDF command: the document as a PDF beside a unique ".tmp" file in the
// temporary folder, opened with the desktop's program for PDF files.
#pragma once

#include <string>

#include "scanner/output/page_source.h"

namespace imbrel {

struct ViewPdfResult {
    bool created = false;     // the PDF document could be made
    std::string tmpPath;      // the unique ".tmp" file (left in place)
    std::string pdfPath;      // the PDF beside it
    bool opened = false;      // the opener was started
};

// `folder` is the view's temporary folder. With logging off, a failure to
// create the document is shown; with it on, only traced.
ViewPdfResult ViewPdf(const std::string& folder, PageSource& source, bool logging, const TraceFn& trace);

}  // namespace imbrel
