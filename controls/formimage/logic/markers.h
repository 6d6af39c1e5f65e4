// Markers on the page canvas: drawing by the current settings at the mouse
// position, the marker text, setting markers from text, clearing, the
// automatic labels, and the mouse handling of the canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "controls/formimage/logic/marker_text.h"
#include "controls/formimage/logic/page_canvas.h"
#include "controls/formimage/logic/twips.h"

namespace plenvo {

// The public marker settings of the control (its dispatch fields point here).
struct MarkerSettings {
    int32_t CurrentColor = 0;
    int32_t CurrentShape = 1;
    int32_t CurrentSize = 4;
    int32_t CircleRadius = 44;
    bool CurrentFill = true;
    std::string CurrentLabel = "AZ";
    int16_t LineDrawWidth = 2;
    std::string DELIM1 = ":";
    std::string DELIM2 = "|";
    int16_t SizeMultiplier = 25;
    double SquareMod = 1.5;
    bool DrawLabelOnLine = false;
    std::string MarkerString;
};

struct Point {
    int32_t x = -1;
    int32_t y = -1;
    bool operator==(const Point&) const = default;
};

// What the markers need from the control around them.
class MarkerHost {
public:
    virtual ~MarkerHost() = default;
    virtual void MarkerChanged() = 0;  // onmarkerchange
    virtual void Repaint() = 0;
    // True while a page picture is still downloading; WaitForPage yields to
    // the event loop once.
    virtual bool PictureLoading() = 0;
    virtual void YieldToEvents() = 0;
    virtual bool AskClearMarks() = 0;  // the Yes/No question of a double-click
};

class Markers {
public:
    Markers(MarkerSettings* settings, PageCanvas* canvas, MarkerHost* host)
        : s_(settings), canvas_(canvas), host_(host) {}

    // Init's part: no line under way, automatic labels from the start.
    void ResetState();

    void DrawMarker();
    void SetMarkers(const std::string& text);
    void ClearMarkers();

    // Mouse events of the canvas, in twips.
    void MouseMove(double x, double y);
    void Click() { DrawMarker(); }
    void DoubleClick() { doubleClicked_ = true; }
    void MouseUp();

    Point LineStart() const { return lineStart_; }
    char NextAutoLetter() const { return nextLetter_; }
    const std::string& NextAutoNumber() const { return nextNumber_; }
    bool DoubleClicked() const { return doubleClicked_; }
    void SetDoubleClicked(bool value) { doubleClicked_ = value; }

    // The farthest from the page's corner, in twips, a figure's position or
    // size is taken: four of the largest picture's sides. A value beyond it
    // (from a script or a marker text) is drawn and recorded at this limit,
    // so no sum of positions and sizes leaves 32 bits and no figure costs
    // more to draw than one a page can show.
    static constexpr int32_t kFarthest = 4 * Picture::kMaxSide * kTwipsPerPixel;

    static char AfterLetter(char letter);
    static std::string AfterNumber(const std::string& number);

private:
    void AppendMarker(const MarkerRecord& record);
    void DrawLabel();

    MarkerSettings* s_;
    PageCanvas* canvas_;
    MarkerHost* host_;
    MarkerRecord current_;
    Point mousePos_;
    Point lineStart_;
    char nextLetter_ = 'A';
    std::string nextNumber_ = "1";
    bool doubleClicked_ = false;
};

}  // namespace plenvo
