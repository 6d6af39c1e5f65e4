// The text of a member's argument as the page's scripts make it: a number
// or a date becomes its text, what has none becomes empty.
#pragma once

#include <string>

#include "platform/com/variant.h"

namespace plenvo {

inline std::string TextOf(const orvo::com::Variant& value) {
    orvo::com::Variant text;
    if (orvo::com::ChangeType(value, orvo::com::VarType::BStr, &text) != orvo::com::kOk) return "";
    return text.bstr();
}

}  // namespace plenvo
