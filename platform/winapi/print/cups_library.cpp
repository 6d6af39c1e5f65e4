/*
 * Fills a table of libcups and IPP entry points from the shared library named by ORVO_CUPS_SONAME.
 * The print code then calls every scheduler function through Cups() and never through a direct
 * link.
 */
#include "platform/winapi/print/cups_library.h"

#include "platform/helpers/loaded_library.h"

namespace orvo::print {

namespace {

// Looks up all seventeen symbols in the order they are declared. The && chain stops at the first
// symbol the library lacks and returns false, so the fields after it are never bound.
bool BindCups(void* so, CupsLibrary* cups) {
    using library::Bind;
    return Bind(so, "cupsGetOption", &cups->cupsGetOption) && Bind(so, "cupsCopyDestInfo", &cups->cupsCopyDestInfo) &&
           Bind(so, "cupsFreeDestInfo", &cups->cupsFreeDestInfo) &&
           Bind(so, "cupsFindDestDefault", &cups->cupsFindDestDefault) &&
           Bind(so, "cupsGetDestMediaByName", &cups->cupsGetDestMediaByName) &&
           Bind(so, "cupsGetDestMediaDefault", &cups->cupsGetDestMediaDefault) &&
           Bind(so, "ippGetString", &cups->ippGetString) && Bind(so, "ippGetResolution", &cups->ippGetResolution) &&
           Bind(so, "ippGetValueTag", &cups->ippGetValueTag) && Bind(so, "cupsGetDests2", &cups->cupsGetDests2) &&
           Bind(so, "cupsGetNamedDest", &cups->cupsGetNamedDest) && Bind(so, "cupsFreeDests", &cups->cupsFreeDests) &&
           Bind(so, "cupsSetServer", &cups->cupsSetServer) && Bind(so, "cupsAddOption", &cups->cupsAddOption) &&
           Bind(so, "cupsFreeOptions", &cups->cupsFreeOptions) && Bind(so, "cupsPrintFile2", &cups->cupsPrintFile2) &&
           Bind(so, "cupsGetFd", &cups->cupsGetFd);
}

}  // namespace

// TableOnce gets the soname and this binder, so every caller must check the returned pointer
// before use.
const CupsLibrary* Cups() { return library::TableOnce<CupsLibrary>(ORVO_CUPS_SONAME, BindCups); }

}  // namespace orvo::print
