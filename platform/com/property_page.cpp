/*
 * Turns a dialog font's measurements into base units, converts page rectangles from dialog units
 * to pixels with them, and builds the placeholder page description a control starts with.
 */
#include "platform/com/property_page.h"

namespace orvo::com {

const char kDialogMeasureText[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

namespace {

// value * numerator / denominator, rounded half away from zero.
int Scale(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // Adding or subtracting half the denominator before the integer division rounds away from
    // zero. For example, 7*6/4 gives (42+2)/4 = 11, and -7 gives -11.
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

DialogBaseUnits BaseUnitsFromFont(int widthOfMeasureText, int charHeight) {
    // 52 letters: twice the average, plus one, halved, rounds to the nearest pixel.
    return DialogBaseUnits{(widthOfMeasureText / 26 + 1) / 2, charHeight};
}

PageDescription PlaceholderPage(const std::string& text) {
    PageDescription page;
    page.caption = "General";
    page.width = 250;
    page.height = 62;
    page.fontFace = "MS Sans Serif";
    page.fontPoints = 8;
    page.texts = {{Rect{7, 25, 243, 49}, text}};
    return page;
}

Rect DialogToPixels(const Rect& dialogUnits, DialogBaseUnits base) {
    // Horizontal edges scale by base.x/4 and vertical ones by base.y/8. With base {6, 13}, a top
    // of 25 becomes (325+4)/8 = 41.
    return Rect{Scale(dialogUnits.left, base.x, 4), Scale(dialogUnits.top, base.y, 8),
                Scale(dialogUnits.right, base.x, 4), Scale(dialogUnits.bottom, base.y, 8)};
}

}  // namespace orvo::com
