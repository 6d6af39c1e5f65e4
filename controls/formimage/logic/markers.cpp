/*
 * Draws markers on the page canvas from the current settings at the last mouse position, and keeps
 * each one as a text record appended to the settings' MarkerString, telling the host after every
 * record. Circles, squares and the no-shape marker are drawn and recorded by one click. A line
 * takes two clicks: the first keeps its start and a canvas snapshot that MouseMove restores to
 * stretch the line, and the second draws and records it. SetMarkers replays a marker text by
 * loading each record into the settings and positions and calling DrawMarker, so drawn and
 * replayed markers share one path. A lineStart_ equal to Point{}, which is (-1,-1), means no line
 * is under way.
 */
#include "controls/formimage/logic/markers.h"

#include <algorithm>
#include <cmath>

#include "controls/formimage/logic/twips.h"

namespace plenvo {

namespace {

constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kBlack = 0;
// The widest pen a page can show, in pixels.
constexpr int kWidestPen = Picture::kMaxSide;

// Clamps to plus or minus kFarthest before narrowing, so a 64-bit product or sum never wraps when
// it is cast to 32 bits.
int32_t Shown(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, -Markers::kFarthest, Markers::kFarthest));
}

// Rounded, and held within what a page can show (a NaN counts as 0).
double ShownDouble(double value) {
    if (std::isnan(value)) return 0;
    return std::clamp(RoundHalfEven(value), double{-Markers::kFarthest}, double{Markers::kFarthest});
}

int32_t Whole(double value) { return static_cast<int32_t>(ShownDouble(value)); }

Point ShownPoint(int32_t x, int32_t y) { return Point{Shown(x), Shown(y)}; }

}  // namespace

// Point{} is (-1,-1), the mark that no line's first click is waiting for its second.
void Markers::ResetState() {
    lineStart_ = Point{};
    nextLetter_ = 'A';
    nextNumber_ = "1";
    doubleClicked_ = false;
}

// Cycles A to Z, then a to z, then 0 to 9, then back to A: 'Z' steps to '[' and becomes 'a', 'z'
// steps to '{' and becomes '0', and '9' steps to ':' and becomes 'A'.
char Markers::AfterLetter(char letter) {
    char next = static_cast<char>(letter + 1);
    if (next == '[') return 'a';
    if (next == '{') return '0';
    if (next == ':') return 'A';
    return next;
}

// Adds one to a decimal digit string from its last digit, carrying through nines: "129" gives
// "130", and "99" turns to "00" and gains a leading 1 to give "100".
std::string Markers::AfterNumber(const std::string& number) {
    std::string next = number;
    for (size_t i = next.size(); i-- > 0;) {
        if (next[i] < '9') {
            ++next[i];
            return next;
        }
        next[i] = '0';
    }
    return "1" + next;
}

void Markers::DrawMarker() {
    // Settings are copied into current_ before drawing, so the record carries the shape, fill,
    // size, colour and label in force at the click.
    bool labelWanted = !s_->CurrentLabel.empty();
    current_.shape = static_cast<int16_t>(s_->CurrentShape);
    current_.fill = s_->CurrentFill;
    current_.size = s_->CurrentSize;
    current_.colour = s_->CurrentColor;
    current_.label = s_->CurrentLabel;
    canvas_->SetFillSolid(s_->CurrentFill);

    bool record = false;
    switch (s_->CurrentShape) {
        // No figure is drawn for kShapeNone, but the marker is still recorded and its label can
        // still be printed.
        case kShapeNone:
            canvas_->SetFillColor(s_->CurrentColor);
            record = true;
            break;
        case kShapeCircle:
            canvas_->SetDrawWidth(s_->LineDrawWidth);
            // The radius is also written back to the public settings; with the defaults it is 25 *
            // 4 = 100 twips, multiplied in 64 bits and then clamped.
            s_->CircleRadius = Shown(int64_t{s_->SizeMultiplier} * s_->CurrentSize);
            canvas_->SetFillColor(s_->CurrentColor);
            canvas_->Circle(mousePos_.x, mousePos_.y, s_->CircleRadius, s_->CurrentColor);
            record = true;
            break;
        case kShapeSquare: {
            canvas_->SetDrawWidth(s_->LineDrawWidth);
            // With the defaults the side is 25 * 1.5 * 4 = 150, so the box runs from 75 left of
            // and above the mouse to 75 right of and below it.
            double side = ShownDouble(s_->SizeMultiplier * s_->SquareMod * s_->CurrentSize);
            int32_t left = Whole(mousePos_.x - side / 2);
            int32_t top = Whole(mousePos_.y - side / 2);
            int32_t whole = Whole(side);
            canvas_->Box(left, top, Shown(int64_t{left} + whole), Shown(int64_t{top} + whole), s_->CurrentColor,
                         s_->CurrentFill);
            record = true;
            break;
        }
        case kShapeLine: {
            if (!s_->DrawLabelOnLine) labelWanted = false;
            // Pen width is half the size, rounded half to even. Size 4 gives 2 and size 3 gives 2.
            // Size 1 gives 0.5, which rounds to 0; that is below 1, so the size itself, 1, is
            // used. Wide pens are capped at kWidestPen.
            double half = RoundHalfEven(s_->CurrentSize / 2.0);
            canvas_->SetDrawWidth(half >= 1 ? static_cast<int>(std::min<double>(half, kWidestPen)) : s_->CurrentSize);
            canvas_->SetFillColor(s_->CurrentColor);
            canvas_->SetForeColor(s_->CurrentColor);
            // First click: keep the start and a snapshot for the rubber band; nothing is recorded
            // yet.
            if (lineStart_ == Point{}) {
                lineStart_ = mousePos_;
                canvas_->TakeSnapshot();
            } else {
                // Second click: the line is drawn and recorded with both ends, then lineStart_
                // goes back to "none".
                canvas_->Line(lineStart_.x, lineStart_.y, mousePos_.x, mousePos_.y, canvas_->ForeColor());
                current_.x1 = lineStart_.x;
                current_.y1 = lineStart_.y;
                current_.x2 = mousePos_.x;
                current_.y2 = mousePos_.y;
                AppendMarker(current_);
                lineStart_ = Point{};
            }
            break;
        }
        default:
            break;
    }
    // Point markers record the mouse position as x1,y1 and -1,-1 as their second point.
    if (record) {
        current_.x1 = mousePos_.x;
        current_.y1 = mousePos_.y;
        current_.x2 = -1;
        current_.y2 = -1;
        AppendMarker(current_);
    }
    // Label colour: white over a filled figure, black over an outline or over no figure.
    canvas_->SetForeColor(s_->CurrentFill && s_->CurrentShape != kShapeNone ? kWhite : kBlack);
    if (labelWanted) DrawLabel();
    host_->Repaint();
}

void Markers::DrawLabel() {
    std::string text = s_->CurrentLabel;
    if (text == "AZ") text = std::string(1, nextLetter_);
    else if (text == "19") text = nextNumber_;
    // The canvas holds the font within the page it draws on.
    canvas_->SetFont("Arial", s_->CurrentSize * 2.0);
    int32_t width = canvas_->TextWidth(text);
    int32_t height = canvas_->TextHeight(text);
    // Centred on the mouse, using the width and height measured in the new font, and shifted right
    // by one pixel in twips.
    canvas_->Print(Whole(mousePos_.x - width / 2.0 + kTwipsPerPixel), Whole(mousePos_.y - height / 2.0), text);
    // The automatic counters advance only when their label is printed, so a line drawn with labels
    // off leaves them where they were.
    if (s_->CurrentLabel == "AZ") nextLetter_ = AfterLetter(nextLetter_);
    else if (s_->CurrentLabel == "19") nextNumber_ = AfterNumber(nextNumber_);
}

void Markers::AppendMarker(const MarkerRecord& record) {
    // Each record is appended in the order drawn and raises onmarkerchange on its own.
    s_->MarkerString += FormatMarker(record, s_->DELIM1, s_->DELIM2);
    host_->MarkerChanged();
    host_->Repaint();
}

// Restores the unmarked picture and empties the text; automatic labels start again at A and 1.
void Markers::ClearMarkers() {
    canvas_->RestoreCleanCopy();
    s_->MarkerString.clear();
    host_->MarkerChanged();
    nextLetter_ = 'A';
    nextNumber_ = "1";
    host_->Repaint();
}

void Markers::SetMarkers(const std::string& text) {
    // Empty text returns before clearing, so the existing markers stay.
    if (text.empty()) return;
    while (host_->PictureLoading()) host_->YieldToEvents();
    ClearMarkers();
    MarkerRecord read;
    for (const std::string& piece : SplitAtDelimiter(text, s_->DELIM2)) {
        // Each record is read over the one before it, so a field that is missing or unreadable
        // repeats the previous record's value.
        read = ParseMarkerRecord(piece, s_->DELIM1, read);
        // The settings are overwritten for each record, so after the replay they hold the last
        // record's settings.
        s_->CurrentColor = read.colour;
        s_->CurrentShape = read.shape;
        s_->CurrentSize = read.size;
        s_->CurrentFill = read.fill;
        s_->CurrentLabel = read.label;
        // A line record sets its start first, so DrawMarker takes its second-click branch and
        // draws and records the line at once.
        if (read.shape == kShapeLine) {
            lineStart_ = ShownPoint(read.x1, read.y1);
            mousePos_ = ShownPoint(read.x2, read.y2);
        } else {
            mousePos_ = ShownPoint(read.x1, read.y1);
        }
        // A no-shape record is replayed unfilled, so its label prints in black.
        if (read.shape == kShapeNone) s_->CurrentFill = false;
        DrawMarker();
    }
    host_->MarkerChanged();
}

void Markers::MouseMove(double x, double y) {
    mousePos_ = Point{Whole(x), Whole(y)};
    if (lineStart_ == Point{}) return;
    // The snapshot taken at the line's first click removes the previous rubber-band line before
    // the new one is drawn.
    canvas_->RestoreSnapshot();
    canvas_->Line(lineStart_.x, lineStart_.y, mousePos_.x, mousePos_.y, canvas_->ForeColor());
    host_->Repaint();
}

void Markers::MouseUp() {
    // Only a mouse-up after a double-click asks the question; the flag is cleared whatever the
    // answer.
    if (!doubleClicked_) return;
    if (host_->AskClearMarks()) ClearMarkers();
    doubleClicked_ = false;
}

}  // namespace plenvo
