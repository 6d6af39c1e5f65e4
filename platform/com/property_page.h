// A property page as a container's property frame shows it. The page
// describes itself: the caption of its tab, its size in dialog units, the
// dialog font, and the static texts on it. The frame lays it out with the
// font's metrics and runs the page's data exchange on OK and Apply.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/canvas.h"
#include "platform/com/dispatch.h"

namespace orvo::com {

// A static text on a page; `area` in dialog units.
struct PageText {
    Rect area;
    std::string text;
};

struct PageDescription {
    std::string caption;     // the tab's label
    int width = 0;           // dialog units
    int height = 0;
    std::string fontFace;    // the dialog font
    int fontPoints = 8;
    std::vector<PageText> texts;
};

// The dialog font's base units in pixels: its average character width and
// its character height. A dialog unit is a quarter of the one across and an
// eighth of the other.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};

// What the average width is measured on.
extern const char kDialogMeasureText[];  // "A".."Z" "a".."z"
// Base units from the width of kDialogMeasureText and the character height
// (the average rounded to the nearest pixel).
DialogBaseUnits BaseUnitsFromFont(int widthOfMeasureText, int charHeight);
// Dialog units to pixels, rounded to the nearest pixel.
Rect DialogToPixels(const Rect& dialogUnits, DialogBaseUnits base);

// The placeholder page a control starts with: caption "General", 250 x 62
// dialog units in "MS Sans Serif" 8, and one static text across it.
PageDescription PlaceholderPage(const std::string& text);

class PropertyPage : public DispatchObject {
public:
    virtual PageDescription Description() const = 0;

    // The objects the page edits: the controls whose frame shows it.
    void SetObjects(std::vector<std::shared_ptr<DispatchObject>> objects) { objects_ = std::move(objects); }
    const std::vector<std::shared_ptr<DispatchObject>>& Objects() const { return objects_; }

    // The page's data exchange, on OK and Apply: what the page shows goes
    // to its objects. The base has nothing to exchange.
    virtual HResult Apply() { return kOk; }

private:
    std::vector<std::shared_ptr<DispatchObject>> objects_;
};

}  // namespace orvo::com
