#include "controls/formimage/plenvo_fault.h"

#include <unistd.h>

#include <cstring>

#include "platform/winapi/fault_filter.h"

namespace plenvo {

namespace {

orvo::fault::FaultFilter g_previous = nullptr;

// Runs in a signal handler: no allocation, no toolkit, only write(2). A
// message box cannot be shown from here, so its caption and text go to the
// error output; the answer 0 lets the fault end the process.
long ExceptionFilter(const orvo::fault::FaultRecord& record) {
    char text[256];
    size_t length = orvo::fault::FormatFaultText(record, text, sizeof text);
    static const char kCaption[] = "0 ExceptionFilter\t";
    ssize_t ignored = ::write(STDERR_FILENO, kCaption, sizeof kCaption - 1);
    ignored = ::write(STDERR_FILENO, text, length);
    ignored = ::write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    return 0;
}

}  // namespace

void InstallExceptionFilter() {
    orvo::fault::FaultFilter replaced = orvo::fault::SetUnhandledFaultFilter(ExceptionFilter);
    if (replaced != ExceptionFilter) g_previous = replaced;
}

}  // namespace plenvo
