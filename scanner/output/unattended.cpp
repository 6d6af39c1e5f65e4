/*
 * Produces a run's unattended output. PrintToFile looks up the named printer, then either builds a
 * PDF and saves it as the output file, or sends the pages through a print job to that printer with
 * the output file as its destination. Failures are traced, shown in a message box unless the run
 * is logging, and summed up in *failure.
 */
#include "scanner/output/unattended.h"

#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/print/print_job.h"
#include "scanner/output/page_printer.h"
#include "scanner/output/pdf_output.h"

namespace imbrel {

namespace {

// With logging on, the caller's trace is the only record of the message.
void Show(const UnattendedRun& run, const std::string& text) {
    if (!run.logging) orvo::msgbox::Show("Imbrel", text, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Error);
}

}  // namespace

bool GetPrinterDevice(const std::string& name, PrinterDevice* device) {
    orvo::print::Printer printer;
    if (!orvo::print::FindPrinter(name, &printer)) return false;
    device->settings = printer;
    return true;
}

int PrintToFile(const UnattendedRun& run, PageSource& source, std::string* failure) {
    // A run without a trace gets one that does nothing, so every step below can trace without
    // checking.
    const TraceFn trace = run.trace ? run.trace : [](const std::string&) {};
    auto fail = [&](const std::string& why) {
        if (failure) *failure = why;
    };
    // Clears whatever the caller passed in, so a run that keeps every page reports an empty
    // failure.
    fail(std::string());
    // pagesLeftOut(1) gives "1 page was left out", and pagesLeftOut(3) gives "3 pages were left
    // out".
    auto pagesLeftOut = [](int pages) {
        return std::to_string(pages) + (pages == 1 ? " page was" : " pages were") + " left out";
    };
    trace("CImbrelView::PrintToFile");
    trace("CImbrelView::PrintToFile - Getting default print info");
    trace("CImbrelView::PrintToFile - Getting printer device: " + run.printerName);
    PrinterDevice device;
    // The printer is looked up in both branches, so a PDF run with an unknown printer also ends
    // here, with the message also written into the output file.
    if (!GetPrinterDevice(run.printerName, &device)) {
        const std::string message = "imbrel.exe:GetPrinterDevice called failed to find printer " + run.printerName + "!";
        trace("CImbrelView::PrintToFile - " + message);
        Show(run, message);
        orvo::paths::WriteFileAtomic(run.outputFile, message);
        fail("the printer " + run.printerName + " was not found");
        return 0;
    }

    if (run.printToPdf) {
        trace("CImbrelView::PrintToFile - printing to pdf");
        HPDF_Doc pdf = NewPdfDocument();
        if (!pdf) {
            trace("CImbrelView::PrintToFile - Counld not create pdf when printing to file");
            Show(run, "Could not create PDF when printing to file!\n");
            fail("no PDF document could be made");
            return 0;
        }
        const int empty = MakePdf(pdf, run.tempFolder ? run.tempFolder() : std::string("."), source, trace);
        const bool saved = SavePdf(pdf, run.outputFile);
        HPDF_Free(pdf);
        if (!saved)
            fail("the PDF could not be saved as " + run.outputFile);
        else if (empty > 0)
            fail(pagesLeftOut(empty));
        // Returns 1 even when saving failed; only *failure tells the two apart.
        return 1;
    }

    orvo::print::PrintJob job(device.settings);
    if (!job.Begin()) {
        fail("the print job could not be started");
        return 0;
    }
    const int blank = PrintPages(job, source, run.printSelection, run.screenWidth);
    // Job errors are not reported; they only keep the document.
    if (job.Submit(run.title, run.outputFile) == 0)
        fail("the print job failed");
    else if (blank > 0)
        fail(pagesLeftOut(blank));
    return 1;
}

}  // namespace imbrel
