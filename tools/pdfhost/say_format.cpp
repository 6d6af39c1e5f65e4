#include "tools/pdfhost/say_format.h"

#include <cstdint>

namespace pdfhost {

std::string FixedText(PvFixed value) {
    const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    std::string text = (value < 0 ? "-" : "") + std::to_string(magnitude >> 16);
    // Each step moves one decimal digit of the 16-bit fraction out; a
    // fraction of 2^-16 ends after at most 16 digits.
    int64_t fraction = magnitude & 0xFFFF;
    if (fraction) text += ".";
    while (fraction) {
        fraction *= 10;
        text.push_back(static_cast<char>('0' + (fraction >> 16)));
        fraction &= 0xFFFF;
    }
    return text;
}

std::string BoxText(const PvFixedRect& box) {
    return FixedText(box.left) + " " + FixedText(box.top) + " " + FixedText(box.right) + " " + FixedText(box.bottom);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace pdfhost
