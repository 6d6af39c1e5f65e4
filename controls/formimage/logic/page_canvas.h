// The page canvas and its two hidden companions: the picture shown with the
// markers drawn on it, the clean copy of the page, and the snapshot taken
// while a line is dragged. Drawing follows the picture box's model (fill
// style and colour, fore colour, pen width in pixels, font) with
// coordinates in twips; every figure is drawn into the pixels and also
// written as one line of the drawing record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/formimage/logic/picture.h"

namespace plenvo {

class PageCanvas {
public:
    PageCanvas();

    // The canvas shows `picture` (its image and its picture both become it).
    // A picture handed over that nothing else shares is taken as it is.
    void SetPicture(const Picture& picture);
    void SetPicture(Picture&& picture);
    const Picture& Image() const { return image_; }
    int32_t WidthTwips() const;
    int32_t HeightTwips() const;

    // picSave: the clean copy, and the canvas taken back from it (nothing
    // to do while nothing was drawn since).
    void SaveCleanCopy();
    void RestoreCleanCopy();
    // picTmp: the snapshot of a line under way.
    void TakeSnapshot();
    void RestoreSnapshot();

    // Drawing state.
    void SetFillSolid(bool solid) { fillSolid_ = solid; }
    void SetFillColor(int32_t colour) { fillColor_ = colour; }
    void SetForeColor(int32_t colour) { foreColor_ = colour; }
    void SetDrawWidth(int pixels) { drawWidth_ = pixels < 1 ? 1 : pixels; }
    void SetFont(const std::string& name, double points);
    int32_t ForeColor() const { return foreColor_; }
    int DrawWidth() const { return drawWidth_; }

    // Figures, in twips. A circle's outline is in `colour`, filled with the
    // fill colour when the fill style is solid; a box is filled with its own
    // colour when `filled`.
    void Circle(int32_t x, int32_t y, int32_t radius, int32_t colour);
    void Box(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t colour, bool filled);
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
    // Text in the fore colour, its top left corner at (left, top). Text,
    // and the measures of text, use the font at no more than the page's
    // larger side.
    void Print(int32_t left, int32_t top, const std::string& text);
    int32_t TextWidth(const std::string& text) const;
    int32_t TextHeight(const std::string& text) const;

    // The figures drawn since the page was last made clean, one line each.
    const std::vector<std::string>& Record() const { return record_; }

    // The canvas size before any picture: 320 by 240 pixels of white.
    static constexpr int kDefaultWidth = 320;
    static constexpr int kDefaultHeight = 240;

private:
    double ShownPoints() const;
    void Note(std::string line) { Note(std::move(line), true); }

    // Drawing on the canvas through Note; every figure passes there.
    void Note(std::string line, bool drawn) {
        record_.push_back(std::move(line));
        drawnSinceClean_ = drawnSinceClean_ || drawn;
    }

    Picture image_;
    PackedPicture clean_;
    bool drawnSinceClean_ = true;
    Picture snapshot_;
    bool fillSolid_ = false;
    int32_t fillColor_ = 0;
    int32_t foreColor_ = 0;
    int drawWidth_ = 1;
    std::string fontName_ = "Arial";
    double fontPoints_ = 8;
    std::vector<std::string> record_;
};

}  // namespace plenvo
