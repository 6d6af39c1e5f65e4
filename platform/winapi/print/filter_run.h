// Printing "to file": the printer's own filters turn a job into what the
// printer would receive, written into a file instead of the device.
#pragma once

#include <string>

#include "platform/winapi/print/printers.h"

namespace orvo::print {

// Runs the job file (a PDF) through the filters of the printer's driver
// description and writes their output into outputFile. A printer without
// a driver description takes PDF as it is, so the file is the job itself.
// The output appears whole or not at all (temp file, fsync, rename).
bool RunPrinterFilters(const Printer& printer, const std::string& jobFile, const std::string& title,
                       const std::string& outputFile);

}  // namespace orvo::print
