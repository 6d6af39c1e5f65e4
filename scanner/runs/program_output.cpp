/*
 * Connects the document and the application's settings to the output code. Each entry wraps the
 * document in a DocumentPages for the length of one call and routes traces to WriteTrace. The
 * unattended run copies its options from the application and leaves its outcome there, while the
 * print paths answer the scheduler's job id.
 */
#include "scanner/runs/program_output.h"

#include "platform/winapi/display.h"
#include "platform/winapi/print/printers.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/runs/document_pages.h"
#include "scanner/core/profile.h"
#include "scanner/core/temp_folder.h"
#include "scanner/output/unattended.h"

namespace imbrel {

namespace {

// A run without a display has no screen to print as it shows: it prints as
// from a screen this wide, the common width of the office screens the
// program runs on, so that its prints come out as theirs do.
constexpr int kScreenWidthWithoutDisplay = 1280;

}  // namespace

int ScreenWidth() { return orvo::display::ScreenWidth().value_or(kScreenWidthWithoutDisplay); }

ViewPdfResult OnViewPdf(CImbrelDoc& doc) {
    WriteTrace("CImbrelView::OnViewPDF");
    const std::string folder = FindTempPath();
    DocumentPages pages(doc);
    return ViewPdf(folder, pages, TheApp().Logging(), [](const std::string& t) { WriteTrace(t); });
}

int RunUnattendedOutput(CImbrelDoc& doc, bool printSelection, int screenWidth) {
    CImbrelApp& app = TheApp();
    UnattendedRun run;
    run.printerName = app.printerName;
    run.outputFile = app.outputFile;
    run.printToPdf = app.printToPdf != 0;
    run.logging = app.Logging();
    run.printSelection = printSelection;
    run.title = doc.baseTitle;
    run.screenWidth = screenWidth;
    // A lambda, so FindTempPath and the folders it makes are only reached when PrintToFile takes
    // its PDF branch.
    run.tempFolder = [] { return FindTempPath(); };
    run.trace = [](const std::string& t) { WriteTrace(t); };
    DocumentPages pages(doc);
    std::string failure;
    const int result = PrintToFile(run, pages, &failure);
    // An output that lost pages or could not be saved counts as not made: a PDF that failed to
    // save returns 1 but leaves a failure text, which gives 0 here.
    app.outputMade = result == 1 && failure.empty() ? 1 : 0;
    app.outputFailure = failure;
    return result;
}

int PrintForShell(CImbrelDoc& doc, const std::string& printer, int screenWidth, std::string* error) {
    orvo::print::Printer found;
    // An empty name asks for the default printer and any other name for an exact lookup; the error
    // text follows the same choice.
    const bool exists = printer.empty() ? orvo::print::DefaultPrinter(&found) : orvo::print::FindPrinter(printer, &found);
    if (!exists) {
        *error = printer.empty() ? "No default printer is set up." : "There is no printer named " + printer + ".";
        return 0;
    }
    PrintChoice choice = PreparePrinting({found}, found.name, doc.GetPageCount(), false);
    DocumentPages pages(doc);
    const int job =
        PrintChosenPages(choice, pages, screenWidth, doc.baseTitle, [](const std::string& t) { WriteTrace(t); });
    if (!job) *error = "Could not print " + TheApp().documentPath + " on " + found.name + ".";
    return job;
}

bool ReadPrintSelection() { return GetProfileInt("View", "Print Selection", 0) != 0; }

int PrintDocument(CImbrelDoc& doc, const PrintChoice& choice, int screenWidth, bool* printSelection) {
    *printSelection = choice.range == PrintRange::Selection;
    // The choice is stored before printing, so the profile keeps it even when the job fails.
    WriteProfileInt("View", "Print Selection", *printSelection ? 1 : 0);
    DocumentPages pages(doc);
    return PrintChosenPages(choice, pages, screenWidth, doc.baseTitle, [](const std::string& t) { WriteTrace(t); });
}

}  // namespace imbrel
