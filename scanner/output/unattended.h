// The unattended output of a run with an output file: the document printed
// to a named printer with the output in that file, or written there as PDF.
#pragma once

#include <functional>
#include <string>

#include "platform/winapi/print/printers.h"
#include "scanner/output/page_source.h"

namespace imbrel {

// The printer's settings: false when no printer has that name.
struct PrinterDevice {
    orvo::print::Printer settings;
};
bool GetPrinterDevice(const std::string& name, PrinterDevice* device);

struct UnattendedRun {
    std::string printerName;   // "pp="
    std::string outputFile;    // "pf="
    bool printToPdf = false;   // "prt2pdf"
    bool logging = false;      // messages go to the trace only
    bool printSelection = false;
    std::string title;         // the document's base title, the job's name
    int screenWidth = 1280;    // pixels, for the screen-to-printer mapping
    std::function<std::string()> tempFolder;  // the PDF's JPEG folder
    TraceFn trace;
};

// Returns 1 when the output was made, 0 otherwise (and 1 also for a PDF
// that could not be saved, as the program always did). Nothing waits for a
// person: messages go through the message-box seam. *failure is empty only
// when the output holds every page: otherwise it says what went wrong.
int PrintToFile(const UnattendedRun& run, PageSource& source, std::string* failure = nullptr);

}  // namespace imbrel
