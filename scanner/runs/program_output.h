// The program's two ways out for a document: the PDF command and the
// unattended output of a run with an output file ("pf=").
#pragma once

#include "scanner/core/imbrel_doc.h"
#include "scanner/output/print_choice.h"
#include "scanner/output/view_pdf.h"

namespace imbrel {

// The screen's width in pixels, as the platform reads it (1280 without a
// display): one screen pixel on paper is the printable width divided by
// it, in a run with a window or without.
int ScreenWidth();

// OnViewPDF: the document as a PDF in the temporary folder, opened.
ViewPdfResult OnViewPdf(CImbrelDoc& doc);

// PrintToFile with the run options of the application: 1 when the output
// was made. Whether it holds every page, and if not why, is left in the
// application for the exit. The caller then closes the document and ends
// the program.
int RunUnattendedOutput(CImbrelDoc& doc, bool printSelection, int screenWidth);

// The shell's print verbs ("-p FILE", "-pt FILE PRINTER"): every page to
// `printer` (empty: the scheduler's default) without a dialog. Returns the
// scheduler's job id; 0 with *error saying why nothing was printed.
int PrintForShell(CImbrelDoc& doc, const std::string& printer, int screenWidth, std::string* error);

// The view's print selection as the profile keeps it ("View", "Print
// Selection"), read when a view is made.
bool ReadPrintSelection();

// Interactive Print after its dialog: the chosen pages to the chosen
// printer. The print selection becomes whether "Selection" was chosen and
// is written to the profile. Returns the scheduler's job id, 0 on failure.
int PrintDocument(CImbrelDoc& doc, const PrintChoice& choice, int screenWidth, bool* printSelection);

}  // namespace imbrel
