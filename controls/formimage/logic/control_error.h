// An error as the control raises it to the page: its number as the page's
// scripts number them, its description, and the source when it is not the
// control's own. There is one way to raise one, Raise (it throws); a routine
// that reports its failure as a result catches it with Reported, a step the
// caller goes on past with Skip, and a member hands it to the page with
// ReportToPage or PageCall.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/com/dispatch.h"

namespace plenvo {

// The control's name: the source of its own errors, and the caption of its
// message boxes when the page gives none.
inline constexpr char kDefaultCaption[] = "Plenvo";

// The script error numbers the control raises.
enum ErrorNumber : int32_t {
    kErrInvalidCall = 5,
    kErrOverflow = 6,
    kErrOutOfMemory = 7,
    kErrSubscript = 9,
    kErrTypeMismatch = 13,
    kErrBadFileName = 52,
    kErrFileNotFound = 53,
    kErrDeviceIo = 57,
    kErrPathFileAccess = 75,
    kErrPathNotFound = 76,
    kErrObjectRequired = 424,
    kErrInvalidPicture = 481,
    // The control's own failures: the registry class, the JPEG writer.
    kErrControl = 26001,
};

// The description the page's scripts know for a number; empty for the
// control's own and for numbers that carry their own text.
const char* ErrorText(int32_t number);

struct ControlError {
    ControlError() = default;
    ControlError(int32_t number_, std::string description_, std::string source_ = {})
        : number(number_), description(std::move(description_)), source(std::move(source_)) {}

    int32_t number = 0;
    std::string description;
    std::string source;  // empty: the control's own
};

// Raises an error; without a description it carries the number's own text.
[[noreturn]] void Raise(ControlError error);
[[noreturn]] inline void Raise(int32_t number, std::string description = {}, std::string source = {}) {
    Raise(ControlError(number, std::move(description), std::move(source)));
}

// Runs one step whose failure the caller goes on past.
template <typename Step>
void Skip(Step step) {
    try {
        step();
    } catch (const ControlError&) {
    }
}

// Runs a routine that reports its failure instead of raising it: false, and
// the error in `*to` when the caller asks for it.
template <typename Body>
bool Reported(ControlError* to, Body body) {
    try {
        body();
    } catch (ControlError& error) {
        if (to) *to = std::move(error);
        return false;
    }
    return true;
}

// The error as the page receives it, under the control's name when it names
// no source of its own.
orvo::com::HResult ReportToPage(orvo::com::Invocation& call, const ControlError& error);

// A member without an error trap: a raised error reaches the page.
template <typename Body>
orvo::com::HResult PageCall(orvo::com::Invocation& call, Body body) {
    ControlError error;
    if (!Reported(&error, body)) return ReportToPage(call, error);
    return orvo::com::kOk;
}

}  // namespace plenvo
