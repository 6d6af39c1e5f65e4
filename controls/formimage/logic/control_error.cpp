/*
 * Maps the script error numbers the control raises to the descriptions the page's scripts know,
 * and implements throwing an error and handing one to the page. Raise fills a missing description
 * from ErrorText before it throws, so a caught error carries the standard text for every listed
 * number.
 */
#include "controls/formimage/logic/control_error.h"

namespace plenvo {

const char* ErrorText(int32_t number) {
    switch (number) {
        case kErrInvalidCall:
            return "Invalid procedure call or argument";
        case kErrOverflow:
            return "Overflow";
        case kErrOutOfMemory:
            return "Out of memory";
        case kErrSubscript:
            return "Subscript out of range";
        case kErrTypeMismatch:
            return "Type mismatch";
        case kErrBadFileName:
            return "Bad file name or number";
        case kErrFileNotFound:
            return "File not found";
        case kErrDeviceIo:
            return "Device I/O error";
        case kErrPathFileAccess:
            return "Path/File access error";
        case kErrPathNotFound:
            return "Path not found";
        case kErrObjectRequired:
            return "Object required";
        case kErrInvalidPicture:
            return "Invalid picture";
        // kErrControl and unlisted numbers get no text, so such an error stays without a
        // description unless the raiser gave one.
        default:
            return "";
    }
}

void Raise(ControlError error) {
    if (error.description.empty()) error.description = ErrorText(error.number);
    throw error;
}

orvo::com::HResult ReportToPage(orvo::com::Invocation& call, const ControlError& error) {
    // An error naming no source is reported under kDefaultCaption.
    return call.Raise(error.number, error.source.empty() ? kDefaultCaption : error.source, error.description);
}

}  // namespace plenvo
