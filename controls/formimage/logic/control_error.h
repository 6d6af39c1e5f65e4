// An error as the control raises it to the page: its number as the page's
// scripts number them, its description, and the source when it is not the
// control's own. Steps that a caller may pass over throw it; routines that
// report instead of throwing fill one in.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace plenvo {

struct ControlError {
    ControlError() = default;
    ControlError(int32_t number_, std::string description_, std::string source_ = {})
        : number(number_), description(std::move(description_)), source(std::move(source_)) {}

    int32_t number = 0;
    std::string description;
    std::string source;  // empty: the control's own
};

// Runs one step whose failure the caller goes on past.
template <typename Step>
void Skip(Step step) {
    try {
        step();
    } catch (const ControlError&) {
    }
}

}  // namespace plenvo
