#include "scanner/output/unattended.h"

#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/print/print_job.h"
#include "scanner/output/page_printer.h"
#include "scanner/output/pdf_output.h"

namespace imbrel {

namespace {

void Show(const UnattendedRun& run, const std::string& text) {
    if (!run.logging) orvo::msgbox::Show("Imbrel", text, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Error);
}

}  // namespace

bool GetPrinterDevice(const std::string& name, PrinterDevice* device) {
    orvo::print::Printer printer;
    if (!orvo::print::FindPrinter(name, &printer)) return false;
    device->settings = printer;
    device->driverName = printer.makeAndModel;
    device->deviceName = printer.name;
    device->portName = printer.deviceUri;
    return true;
}

int PrintToFile(const UnattendedRun& run, PageSource& source) {
    const TraceFn trace = run.trace ? run.trace : [](const std::string&) {};
    trace("CImbrelView::PrintToFile");
    trace("CImbrelView::PrintToFile - Getting default print info");
    trace("CImbrelView::PrintToFile - Getting printer device: " + run.printerName);
    PrinterDevice device;
    if (!GetPrinterDevice(run.printerName, &device)) {
        const std::string message = "imbrel.exe:GetPrinterDevice called failed to find printer " + run.printerName + "!";
        trace("CImbrelView::PrintToFile - " + message);
        Show(run, message);
        orvo::paths::WriteFileAtomic(run.outputFile, message);
        return 0;
    }

    if (run.printToPdf) {
        trace("CImbrelView::PrintToFile - printing to pdf");
        HPDF_Doc pdf = NewPdfDocument();
        if (!pdf) {
            trace("CImbrelView::PrintToFile - Counld not create pdf when printing to file");
            Show(run, "Could not create PDF when printing to file!\n");
            return 0;
        }
        MakePdf(pdf, run.tempFolder ? run.tempFolder() : std::string("."), source, trace);
        SavePdf(pdf, run.outputFile);
        HPDF_Free(pdf);
        return 1;
    }

    orvo::print::PrintJob job(device.settings);
    if (!job.Begin()) return 0;
    PrintPages(job, source, run.printSelection, run.screenWidth);
    job.Submit(run.title, run.outputFile);  // job errors are not reported
    return 1;
}

}  // namespace imbrel
