// Printers are the print scheduler's destinations, found by name.
//
// Paper, resolution and printable area come from the destination's own
// defaults, so a job can be laid out the way the printer will put it on
// paper. Nothing here waits for a person.
#pragma once

#include <string>
#include <vector>

namespace orvo::print {

struct Paper {
    std::string name;          // the scheduler's media name, e.g. "na_letter_8.5x11in"
    double width = 612;        // points (1/72 inch)
    double height = 792;
    // Printable area: the margins the printer cannot print on, in points.
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct Printer {
    std::string name;          // the destination's name as the scheduler spells it
    std::string makeAndModel;  // the driver's description
    std::string deviceUri;     // where the scheduler sends the output
    bool isDefault = false;
    Paper paper;
    int dpiX = 300;            // printer pixels per inch
    int dpiY = 300;
};

// The printable area's size in printer pixels: what a page of a job to
// that printer has to draw on.
int PrintableWidthPixels(const Printer& printer);
int PrintableHeightPixels(const Printer& printer);

// Every destination the scheduler offers, default first flagged.
std::vector<Printer> ListPrinters();

// The destination of that name (the scheduler compares names without regard
// to case); false when there is none. An empty name names no printer.
bool FindPrinter(const std::string& name, Printer* printer);

// The scheduler's default destination; false when it has none.
bool DefaultPrinter(Printer* printer);

// libcups keeps the server it talked to first; after CUPS_SERVER changed,
// this makes the next call read it again.
void ResetServer();

}  // namespace orvo::print
