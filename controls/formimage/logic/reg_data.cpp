/*
 * Renders a RegData as text by visiting its alternative: whole numbers in decimal, doubles to 15
 * significant digits, booleans as True/False, text unchanged, and byte arrays copied byte for
 * byte.
 */
#include "controls/formimage/logic/reg_data.h"

#include <cstdio>

namespace plenvo {

std::string RegDataText(const RegData& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(int16_t v) const { return std::to_string(v); }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(double v) const {
            char text[32];
            // %.15g drops trailing zeros, so 2.5 prints as "2.5", and it fits in 32 characters.
            std::snprintf(text, sizeof text, "%.15g", v);
            return text;
        }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const Bytes& v) const { return std::string(v.begin(), v.end()); }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace plenvo
