/*
 * Renders a result code as its unsigned 32-bit value in hexadecimal.
 */
#include "platform/com/hresult.h"

#include <cstdio>

namespace orvo::com {

std::string FormatResult(HResult hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(hr));
    return text;
}

}  // namespace orvo::com
