// The values that the registry and ini classes take and give: empty, the
// page's whole numbers, double, boolean, text and byte arrays.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace plenvo {

using Bytes = std::vector<uint8_t>;

using RegData = std::variant<std::monostate, int16_t, int32_t, double, bool, std::string, Bytes>;

// The text a page's script makes of a value: numbers in decimal,
// booleans "True"/"False", empty as "".
std::string RegDataText(const RegData& value);

// An error raised to the page: number, source and description.
struct ClassError {
    int32_t number = 0;
    std::string source;
    std::string description;
};

}  // namespace plenvo
