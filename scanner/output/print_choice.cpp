/*
 * Builds the Print dialog's starting state, turns its choice into pages and sends them to a
 * printer. PreparePrinting sets the page limits and picks the printer; ChosenPages converts the
 * choice to 0-based bounds; PrintChosenPages finds the printer, begins a job, prints through
 * PrintPages and submits it. SetupPrinterName holds the Print Setup choice for the process.
 */
#include "scanner/output/print_choice.h"

#include <algorithm>

#include "platform/winapi/print/print_job.h"
#include "scanner/output/page_printer.h"

namespace imbrel {

PrintChoice PreparePrinting(const std::vector<orvo::print::Printer>& printers, const std::string& setupPrinter,
                            int pageCount, bool printSelection) {
    PrintChoice choice;
    choice.minPage = choice.fromPage = 1;
    // Zero pages still offers page 1 as limit and range.
    choice.maxPage = choice.toPage = std::max(pageCount, 1);
    choice.selectionAllowed = true;
    choice.range = printSelection ? PrintRange::Selection : PrintRange::All;
    const orvo::print::Printer* pick = nullptr;
    // The last printer matching the setup name wins; otherwise the first default, then the first
    // in the list.
    for (const auto& p : printers)
        if (!setupPrinter.empty() && p.name == setupPrinter) pick = &p;
    for (const auto& p : printers)
        if (!pick && p.isDefault) pick = &p;
    if (!pick && !printers.empty()) pick = &printers.front();
    if (pick) choice.printer = pick->name;
    return choice;
}

std::string& SetupPrinterName() {
    // One name shared by every caller for the whole process, returned by reference so it can be
    // set.
    static std::string name;
    return name;
}

bool ChosenPages(const PrintChoice& choice, int pageCount, int* first, int* last) {
    *first = 0;
    *last = pageCount - 1;
    // All and Selection cover every page; from 3, to 2, count 5 gives first = last = 2, while from
    // 7 with count 5 gives 6 > 4 and false.
    if (choice.range == PrintRange::Pages) {
        *first = std::max(choice.fromPage, 1) - 1;
        *last = std::min(std::max(choice.toPage, choice.fromPage), pageCount) - 1;
    }
    return pageCount > 0 && *first <= *last;
}

int PrintChosenPages(const PrintChoice& choice, PageSource& source, int screenWidth, const std::string& title,
                     const TraceFn& trace) {
    int first = 0;
    int last = 0;
    // Each failure before submitting returns 0; PrintPages' blank count is not passed on.
    if (!ChosenPages(choice, source.PageCount(), &first, &last)) return 0;
    orvo::print::Printer printer;
    if (!orvo::print::FindPrinter(choice.printer, &printer)) return 0;
    orvo::print::PrintJob job(printer);
    if (!job.Begin()) return 0;
    PrintPages(job, source, choice.range == PrintRange::Selection, screenWidth, first, last, trace);
    return job.Submit(title);
}

}  // namespace imbrel
