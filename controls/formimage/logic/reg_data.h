// The values that the registry and ini classes take and give: empty, the
// page's whole numbers, double, boolean, text and byte arrays.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "controls/formimage/logic/control_error.h"

namespace plenvo {

using Bytes = std::vector<uint8_t>;

using RegData = std::variant<std::monostate, int16_t, int32_t, double, bool, std::string, Bytes>;

// The text a page's script makes of a value: numbers in decimal,
// booleans "True"/"False", empty as "".
std::string RegDataText(const RegData& value);


}  // namespace plenvo
