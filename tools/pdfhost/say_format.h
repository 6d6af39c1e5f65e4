// How the stand-in viewer writes values in what it says.
#pragma once

#include <string>

#include "platform/pdfviewer/types.h"

namespace pdfhost {

// A 16.16 number exactly, as a decimal without trailing zeros:
// 63149145 is "963.5794830322265625", 99 << 16 is "99".
std::string FixedText(PvFixed value);
// A box as its four edges in the viewer's order.
std::string BoxText(const PvFixedRect& box);

std::string Quoted(const std::string& text);

}  // namespace pdfhost
