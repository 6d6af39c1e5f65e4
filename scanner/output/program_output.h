// The program's two ways out for a document: the PDF command and the
// unattended output of a run with an output file ("pf=").
#pragma once

#include "scanner/core/imbrel_doc.h"
#include "scanner/output/view_pdf.h"

namespace imbrel {

// OnViewPDF: the document as a PDF in the temporary folder, opened.
ViewPdfResult OnViewPdf(CImbrelDoc& doc);

// PrintToFile with the run options of the application: 1 when the output
// was made. The caller then closes the document and ends the program.
int RunUnattendedOutput(CImbrelDoc& doc, bool printSelection, int screenWidth);

}  // namespace imbrel
