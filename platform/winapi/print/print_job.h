// One print job: pages drawn with cairo into a PDF laid out for the
// printer's paper, then handed to the scheduler, or run through the
// printer's own filters into a file (printing "to file").
#pragma once

#include <cairo.h>

#include <string>

#include "platform/winapi/print/printers.h"

namespace orvo::print {

class PrintJob {
public:
    explicit PrintJob(Printer printer);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    const Printer& printer() const { return printer_; }

    // Size of the printable area in printer pixels.
    int PrintableWidth() const;
    int PrintableHeight() const;

    // Opens the job's spool file; false when it cannot be made.
    bool Begin();

    // A page to draw on, in printer pixels with the origin at the top-left
    // corner of the printable area and drawing clipped to it; null before
    // Begin. Each StartPage needs its EndPage.
    cairo_t* StartPage();
    void EndPage();
    int PageCount() const { return pages_; }

    // Ends the document and hands it over. With an empty output file the
    // scheduler prints it and the result is its job id; otherwise the
    // printer's filters write their output into that file (temp file and
    // rename, so a failed run leaves no file) and the result is 1.
    // 0 on failure. The spool file is removed either way.
    int Submit(const std::string& title, const std::string& outputFile = std::string());

    // Abandons the job without printing.
    void Cancel();

private:
    bool Finish();

    Printer printer_;
    std::string spool_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    int pages_ = 0;
    bool inPage_ = false;
};

// Paints an image into the rectangle x, y, width, height of the context's
// units, scaled to fill it.
void PaintImage(cairo_t* cr, cairo_surface_t* image, double x, double y, double width, double height);

}  // namespace orvo::print
