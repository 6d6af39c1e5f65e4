// Interactive printing without windows: what the Print dialog starts with,
// what it chose, and the job that follows. Jobs go to the print
// scheduler's queue of the chosen printer.
#pragma once

#include <string>
#include <vector>

#include "platform/winapi/print/printers.h"
#include "scanner/output/page_source.h"

namespace imbrel {

enum class PrintRange { All, Selection, Pages };

struct PrintChoice {
    std::string printer;       // the scheduler's name of the printer
    PrintRange range = PrintRange::All;
    bool selectionAllowed = true;
    int minPage = 1, maxPage = 1;   // the document's pages, 1-based
    int fromPage = 1, toPage = 1;   // with PrintRange::Pages
};

// OnPreparePrinting: pages 1 to the page count, "Selection" allowed and
// preselected when the view prints its selection; the printer is the one
// Print Setup chose when it still exists, else the scheduler's default,
// else the first one. An empty printer name: there is no printer.
PrintChoice PreparePrinting(const std::vector<orvo::print::Printer>& printers, const std::string& setupPrinter,
                            int pageCount, bool printSelection);

// The printer Print Setup chose for this run; empty for the default.
std::string& SetupPrinterName();

// The 0-based pages the choice prints, first..last; false when none.
bool ChosenPages(const PrintChoice& choice, int pageCount, int* first, int* last);

// The chosen pages to the chosen printer's queue, laid out for its paper.
// Returns the scheduler's job id, 0 when nothing could be printed.
int PrintChosenPages(const PrintChoice& choice, PageSource& source, int screenWidth, const std::string& title,
                     const TraceFn& trace);

}  // namespace imbrel
