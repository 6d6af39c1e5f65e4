/*
 * Draws markers onto a Picture through short-lived cairo contexts, converting twips to pixels for
 * every figure and every text measure. Each figure is first written through Note into the record,
 * which also sets drawnSinceClean_; SaveCleanCopy clears that flag, and RestoreCleanCopy uses it
 * to skip unpacking when the page has not changed. Snapshots are plain pixel copies that
 * RestoreSnapshot writes back during a line drag. Font sizes pass through ShownPoints, so drawing
 * and measuring always use the same clamped size.
 */
#include "controls/formimage/logic/page_canvas.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "controls/formimage/logic/twips.h"

namespace plenvo {

namespace {

// Owns one cairo context per figure or measure and destroys it when the figure is done, so
// settings such as line width or cap never carry over to the next figure; because it cannot be
// copied, the context is destroyed exactly once.
class Pen {
public:
    explicit Pen(const Picture& picture) : cr_(cairo_create(picture.Surface())) {}
    ~Pen() { cairo_destroy(cr_); }
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    cairo_t* get() const { return cr_; }

    void Colour(int32_t pageColour) {
        uint32_t rgb = PageColourToRgb(pageColour);
        // Each byte of 0xRRGGBB becomes a 0 to 1 channel; for example, 0xFF8000 gives 1.0, about
        // 0.502, and 0.
        cairo_set_source_rgb(cr_, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    }

private:
    cairo_t* cr_;
};

double Px(int32_t twips) { return TwipsToPixels(twips); }

// A measure in pixels as twips; a long label in a large font stays within 32 bits.
int32_t Twips(double pixels) {
    const double twips = std::round(pixels * kTwipsPerPixel);
    // std::clamp lets NaN through, so NaN is turned into 0 before the cast.
    if (std::isnan(twips)) return 0;
    // Values are clamped before the cast, so an oversized measure saturates at the int32 limits
    // instead of wrapping.
    return static_cast<int32_t>(std::clamp<double>(twips, INT32_MIN, INT32_MAX));
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Quotes and backslashes are escaped so a text field in a record line stays unambiguous;
        // for example, a"b is written as "a\"b".
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void SelectFont(cairo_t* cr, const std::string& name, double points) {
    cairo_select_font_face(cr, name.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Cairo takes the size in pixels, so the point size is multiplied by kPixelsPerPoint.
    cairo_set_font_size(cr, points * kPixelsPerPoint);
}

// A font as large as the page it is drawn on, in points: a larger letter
// shows nothing more of itself on that page.
double LargestPoints(const Picture& page) { return std::max(page.Width(), page.Height()) / kPixelsPerPoint; }

}  // namespace

// Goes through SetPicture so the default page is set up exactly like a supplied one, with
// drawnSinceClean_ true.
PageCanvas::PageCanvas() { SetPicture(Picture(kDefaultWidth, kDefaultHeight)); }

void PageCanvas::SetPicture(const Picture& picture) {
    // A non-empty picture is cloned, so later drawing never touches the caller's pixels; an empty
    // picture is replaced by the default page.
    image_ = picture.IsEmpty() ? Picture(kDefaultWidth, kDefaultHeight) : picture.Clone();
    // A new page counts as drawn, so the next RestoreCleanCopy brings back the clean copy rather
    // than keeping this page.
    drawnSinceClean_ = true;
}

void PageCanvas::SetPicture(Picture&& picture) {
    // Only a non-empty picture that is not shared is moved in without copying; every other picture
    // takes the copying overload.
    if (picture.IsEmpty() || picture.Shared()) {
        SetPicture(static_cast<const Picture&>(picture));
        return;
    }
    image_ = std::move(picture);
    drawnSinceClean_ = true;
}

int32_t PageCanvas::WidthTwips() const { return PixelsToTwips(image_.Width()); }
int32_t PageCanvas::HeightTwips() const { return PixelsToTwips(image_.Height()); }

void PageCanvas::SaveCleanCopy() {
    // The clean copy is packed at three bytes per pixel, and the flag is cleared so that a restore
    // right after this call does nothing.
    clean_ = PackedPicture(image_);
    drawnSinceClean_ = false;
}

// A page's pictures are large: the clean copy goes into the canvas's own
// pixels where it can rather than into another picture.
void PageCanvas::RestoreCleanCopy() {
    // The record holds what is on the page: it starts again with it.
    record_.clear();
    // The "clear" line is noted with drawn set to false, so restoring does not itself mark the
    // page as changed.
    Note("clear", false);
    // For example, Save, Line, Restore unpacks the clean copy, while a second Restore right after
    // returns here.
    if (clean_.IsEmpty() || !drawnSinceClean_) return;
    // UnpackInto reuses the canvas's own pixels when they are the same size and not shared.
    clean_.UnpackInto(&image_);
    drawnSinceClean_ = false;
}

// The snapshot is a full pixel clone, not a packed copy, so it can be written back quickly and
// often while a line is dragged.
void PageCanvas::TakeSnapshot() { snapshot_ = image_.Clone(); }

void PageCanvas::RestoreSnapshot() {
    if (snapshot_.IsEmpty()) return;
    // The snapshot may differ from the clean copy, so the page is marked as changed.
    drawnSinceClean_ = true;
    // CopyPixelsFrom returns false on a size mismatch or an empty picture; in that case, and when
    // the pixels are shared, the canvas takes a new clone instead.
    if (image_.Shared() || !image_.CopyPixelsFrom(snapshot_)) image_ = snapshot_.Clone();
}

void PageCanvas::SetFont(const std::string& name, double points) {
    fontName_ = name;
    fontPoints_ = points;
}

void PageCanvas::Circle(int32_t x, int32_t y, int32_t radius, int32_t colour) {
    Note("circle " + std::to_string(x) + "," + std::to_string(y) + " r=" + std::to_string(radius) +
         " color=" + std::to_string(colour) + " width=" + std::to_string(drawWidth_) +
         (fillSolid_ ? " fill=" + std::to_string(fillColor_) : std::string(" fill=none")));
    Pen pen(image_);
    // Using the absolute radius means a negative radius draws the same circle; the arc from 0 to
    // 2π closes the outline.
    cairo_arc(pen.get(), Px(x), Px(y), std::fabs(Px(radius)), 0, 2 * M_PI);
    if (fillSolid_) {
        pen.Colour(fillColor_);
        // fill_preserve keeps the path, so the outline is stroked over the fill with the same
        // shape.
        cairo_fill_preserve(pen.get());
    }
    pen.Colour(colour);
    // The line width is in pixels and is at least 1, because SetDrawWidth clamps it.
    cairo_set_line_width(pen.get(), drawWidth_);
    cairo_stroke(pen.get());
}

void PageCanvas::Box(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t colour, bool filled) {
    Note("box " + std::to_string(left) + "," + std::to_string(top) + "-" + std::to_string(right) + "," +
         std::to_string(bottom) + " color=" + std::to_string(colour) + " width=" + std::to_string(drawWidth_) +
         (filled ? " filled" : " outline"));
    Pen pen(image_);
    pen.Colour(colour);
    cairo_rectangle(pen.get(), Px(left), Px(top), Px(right - left), Px(bottom - top));
    // A filled box uses the outline colour for its inside as well.
    if (filled) cairo_fill_preserve(pen.get());
    cairo_set_line_width(pen.get(), drawWidth_);
    cairo_stroke(pen.get());
}

void PageCanvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
    Note("line " + std::to_string(x1) + "," + std::to_string(y1) + "-" + std::to_string(x2) + "," +
         std::to_string(y2) + " color=" + std::to_string(colour) + " width=" + std::to_string(drawWidth_));
    Pen pen(image_);
    pen.Colour(colour);
    cairo_set_line_width(pen.get(), drawWidth_);
    // Round caps extend each end of the line by half the pen width.
    cairo_set_line_cap(pen.get(), CAIRO_LINE_CAP_ROUND);
    cairo_move_to(pen.get(), Px(x1), Px(y1));
    cairo_line_to(pen.get(), Px(x2), Px(y2));
    cairo_stroke(pen.get());
}

double PageCanvas::ShownPoints() const {
    const double largest = LargestPoints(image_);
    // For example, on the 320 by 240 default page the size is limited to ±320/kPixelsPerPoint
    // points, which is a letter 320 pixels high; NaN gives 0.
    return std::isnan(fontPoints_) ? 0 : std::clamp(fontPoints_, -largest, largest);
}

// The letters are filled as outlines rather than shown from rendered
// glyphs: the library keeps every glyph it renders, for every size, and a
// page's labels come in any size up to the page's own.
void PageCanvas::Print(int32_t left, int32_t top, const std::string& text) {
    const double points = ShownPoints();
    // The record notes the clamped size that is actually drawn, cut to a whole number.
    Note("text " + std::to_string(left) + "," + std::to_string(top) + " color=" + std::to_string(foreColor_) +
         " font=" + Quote(fontName_) + " size=" + std::to_string(static_cast<int>(points)) + " " + Quote(text));
    Pen pen(image_);
    SelectFont(pen.get(), fontName_, points);
    cairo_font_extents_t font;
    cairo_font_extents(pen.get(), &font);
    pen.Colour(foreColor_);
    // Cairo places text by its baseline, so adding the ascent puts the top of the letters at
    // `top`.
    cairo_move_to(pen.get(), Px(left), Px(top) + font.ascent);
    cairo_text_path(pen.get(), text.c_str());
    cairo_fill(pen.get());
}

int32_t PageCanvas::TextWidth(const std::string& text) const {
    // Measuring uses the same clamped size as Print, so a measured width matches the drawn text.
    Pen pen(image_);
    SelectFont(pen.get(), fontName_, ShownPoints());
    cairo_text_extents_t extents;
    cairo_text_extents(pen.get(), text.c_str(), &extents);
    // The width is the advance, meaning the distance the pen moves after the text.
    return Twips(extents.x_advance);
}

int32_t PageCanvas::TextHeight(const std::string&) const {
    Pen pen(image_);
    SelectFont(pen.get(), fontName_, ShownPoints());
    cairo_font_extents_t font;
    cairo_font_extents(pen.get(), &font);
    // The height depends only on the font, so every string measures the same.
    return Twips(font.ascent + font.descent);
}

}  // namespace plenvo
