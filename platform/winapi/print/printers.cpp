/*
 * Turns CUPS destinations into Printer records: the name with an optional "/instance", make and
 * model, device URI, the default flag, paper and resolution. Each public entry point checks that
 * the library loaded before any helper calls through it. Every destination list fetched here is
 * freed with cupsFreeDests once it has been converted, so a Printer holds only copied strings.
 */
#include "platform/winapi/print/printers.h"

#include <cstring>

#include "platform/winapi/print/cups_library.h"

namespace orvo::print {

namespace {

// CUPS gives sizes in hundredths of a millimetre, and 2540 of them make one inch of 72 points.
// A4's width of 21000 therefore becomes about 595.3 points.
constexpr double kPointsPerHundredthMm = 72.0 / 2540.0;

// Only reached after Cups() returned non-null; an option that is absent reads as an empty string.
std::string Option(const cups_dest_t* dest, const char* name) {
    const char* value = Cups()->cupsGetOption(name, dest->num_options, dest->options);
    return value ? value : "";
}

// Paper and resolution from the destination's defaults; what the scheduler
// does not say keeps the Letter / 300 dpi defaults of `Printer`.
void ReadDetails(cups_dest_t* dest, Printer* printer) {
    cups_dinfo_t* info = Cups()->cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    // Without destination info, the Printer keeps all its defaults.
    if (!info) return;
    // libcups's own default-media call answers Letter for a queue whose
    // default is another paper; the destination's "media" default is right.
    cups_size_t size{};
    ipp_attribute_t* media = Cups()->cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media");
    const char* mediaName = media ? Cups()->ippGetString(media, 0, nullptr) : nullptr;
    // The named default media is tried first. Only when it is absent or unknown does the library's
    // own default media answer.
    bool known = mediaName && Cups()->cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, mediaName, 0, &size);
    if (!known) known = Cups()->cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size);
    // A zero or negative size leaves the whole default paper untouched, margins included.
    if (known && size.width > 0 && size.length > 0) {
        printer->paper.name = size.media;
        printer->paper.width = size.width * kPointsPerHundredthMm;
        printer->paper.height = size.length * kPointsPerHundredthMm;
        printer->paper.left = size.left * kPointsPerHundredthMm;
        printer->paper.right = size.right * kPointsPerHundredthMm;
        printer->paper.top = size.top * kPointsPerHundredthMm;
        printer->paper.bottom = size.bottom * kPointsPerHundredthMm;
    }
    ipp_attribute_t* resolution = Cups()->cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
    if (resolution && Cups()->ippGetValueTag(resolution) == IPP_TAG_RESOLUTION) {
        ipp_res_t units = IPP_RES_PER_INCH;
        int y = 0;
        int x = Cups()->ippGetResolution(resolution, 0, &y, &units);
        if (units == IPP_RES_PER_CM) {
            // Dots per centimetre are converted to dots per inch and rounded. For example, 118 per
            // cm gives 118 * 2.54 + 0.5 = 300.22, which becomes 300 dpi.
            x = static_cast<int>(x * 2.54 + 0.5);
            y = static_cast<int>(y * 2.54 + 0.5);
        }
        if (x > 0 && y > 0) {
            printer->dpiX = x;
            printer->dpiY = y;
        }
    }
    Cups()->cupsFreeDestInfo(info);
}

Printer FromDest(cups_dest_t* dest) {
    Printer printer;
    printer.name = dest->name;
    // Instances are named "queue/instance", the form FindPrinter splits and Submit strips back to
    // the queue.
    if (dest->instance) printer.name += std::string("/") + dest->instance;
    printer.makeAndModel = Option(dest, "printer-make-and-model");
    printer.deviceUri = Option(dest, "device-uri");
    printer.isDefault = dest->is_default != 0;
    ReadDetails(dest, &printer);
    return printer;
}

}  // namespace

int PrintableWidthPixels(const Printer& printer) {
    const Paper& p = printer.paper;
    return static_cast<int>((p.width - p.left - p.right) * printer.dpiX / 72.0);
}

int PrintableHeightPixels(const Printer& printer) {
    const Paper& p = printer.paper;
    return static_cast<int>((p.height - p.top - p.bottom) * printer.dpiY / 72.0);
}

std::vector<Printer> ListPrinters() {
    std::vector<Printer> printers;
    if (!Cups()) return printers;
    cups_dest_t* dests = nullptr;
    int count = Cups()->cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // Every entry is converted, instances included, in the order the scheduler lists them.
    for (int i = 0; i < count; ++i) printers.push_back(FromDest(&dests[i]));
    Cups()->cupsFreeDests(count, dests);
    return printers;
}

bool FindPrinter(const std::string& name, Printer* printer) {
    // A name with an embedded NUL is refused, because c_str() would cut it short and could match a
    // different queue.
    if (name.empty() || name.find('\0') != std::string::npos || !Cups()) return false;
    std::string queue = name;
    std::string instance;
    if (size_t slash = name.find('/'); slash != std::string::npos) {
        queue = name.substr(0, slash);
        instance = name.substr(slash + 1);
        // "queue/" and "/instance" name no printer.
        if (queue.empty() || instance.empty()) return false;
    }
    cups_dest_t* dest =
        Cups()->cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (!dest) return false;
    *printer = FromDest(dest);
    // cupsGetNamedDest returns a single destination, freed here as a list of one once it has been
    // copied.
    Cups()->cupsFreeDests(1, dest);
    return true;
}

bool DefaultPrinter(Printer* printer) {
    if (!Cups()) return false;
    // A null name and a null instance ask the library for its default destination.
    cups_dest_t* dest = Cups()->cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return false;
    *printer = FromDest(dest);
    Cups()->cupsFreeDests(1, dest);
    return true;
}

void ResetServer() {
    if (Cups()) Cups()->cupsSetServer(nullptr);
}

}  // namespace orvo::print
