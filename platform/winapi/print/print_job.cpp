/*
 * Draws a print job with cairo into a PDF spool file sized to the printer's paper, then hands it
 * to CUPS or to the printer's filters. Begin creates the spool file, the surface and the context.
 * Each StartPage/EndPage pair adds one page. Submit finishes the PDF and delivers it. Cancel is
 * the shared teardown: it frees the context and surface, clears the page flag and unlinks the
 * spool. It runs from the destructor, from Begin, and on every exit of Submit.
 */
#include "platform/winapi/print/print_job.h"

#include <cairo-pdf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/winapi/print/cups_library.h"
#include "platform/winapi/print/filter_run.h"
#include "platform/winapi/temp_files.h"

namespace orvo::print {

PrintJob::PrintJob(Printer printer) : printer_(std::move(printer)) {}

PrintJob::~PrintJob() { Cancel(); }

int PrintJob::PrintableWidth() const { return PrintableWidthPixels(printer_); }

int PrintJob::PrintableHeight() const { return PrintableHeightPixels(printer_); }

bool PrintJob::Begin() {
    // Starting over discards the previous job's surface and spool file.
    Cancel();
    std::string pattern = temp::TempFolder() + "orvo-job-XXXXXX";
    // mkstemp only reserves a unique name here; the descriptor is closed and cairo writes the PDF
    // by path.
    int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    close(fd);
    spool_ = pattern;
    // Paper sizes are in points, the unit of a cairo PDF surface, so one surface unit is 1/72
    // inch.
    surface_ = cairo_pdf_surface_create(spool_.c_str(), printer_.paper.width, printer_.paper.height);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        Cancel();
        return false;
    }
    cr_ = cairo_create(surface_);
    pages_ = 0;
    return true;
}

cairo_t* PrintJob::StartPage() {
    if (!cr_) return nullptr;
    // A page still open is closed first, so a missing EndPage still counts that page.
    if (inPage_) EndPage();
    inPage_ = true;
    const Paper& p = printer_.paper;
    cairo_save(cr_);
    cairo_rectangle(cr_, p.left, p.top, p.width - p.left - p.right, p.height - p.top - p.bottom);
    cairo_clip(cr_);
    cairo_translate(cr_, p.left, p.top);
    // Maps printer pixels to points. At 300 dpi the factor is 0.24, so 2550 pixels span 612
    // points, the full Letter width.
    cairo_scale(cr_, 72.0 / printer_.dpiX, 72.0 / printer_.dpiY);
    return cr_;
}

void PrintJob::EndPage() {
    if (!cr_ || !inPage_) return;
    cairo_restore(cr_);
    cairo_show_page(cr_);
    inPage_ = false;
    ++pages_;
}

bool PrintJob::Finish() {
    if (!cr_) return false;
    if (inPage_) EndPage();
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    bool ok = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return ok;
}

int PrintJob::Submit(const std::string& title, const std::string& outputFile) {
    // A failed finish still cancels, so the spool file is removed.
    if (!Finish()) {
        Cancel();
        return 0;
    }
    int result = 0;
    // With no CUPS library and no output file, nothing is sent and the result stays 0.
    if (outputFile.empty() && Cups()) {
        cups_option_t* options = nullptr;
        int count = 0;
        if (!printer_.paper.name.empty()) count = Cups()->cupsAddOption("media", printer_.paper.name.c_str(), count, &options);
        // A "queue/instance" name prints on its queue; the instance part is dropped.
        std::string queue = printer_.name.substr(0, printer_.name.find('/'));
        result = Cups()->cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), spool_.c_str(), title.c_str(), count, options);
        Cups()->cupsFreeOptions(count, options);
    } else if (!outputFile.empty()) {
        result = RunPrinterFilters(printer_, spool_, title, outputFile) ? 1 : 0;
    }
    Cancel();
    return result;
}

void PrintJob::Cancel() {
    if (cr_) cairo_destroy(cr_);
    cr_ = nullptr;
    if (surface_) {
        cairo_surface_finish(surface_);
        cairo_surface_destroy(surface_);
    }
    surface_ = nullptr;
    inPage_ = false;
    if (!spool_.empty()) unlink(spool_.c_str());
    spool_.clear();
}

void PaintImage(cairo_t* cr, cairo_surface_t* image, double x, double y, double width, double height) {
    int w = cairo_image_surface_get_width(image);
    int h = cairo_image_surface_get_height(image);
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    // Width and height scale separately. For example, a 100x50 image drawn into a 200x200
    // rectangle scales by 2 across and 4 down, so its aspect ratio is not kept.
    cairo_scale(cr, width / w, height / h);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace orvo::print
