// The control placed in a container's site: it paints the page canvas
// through the container's canvas (the toolkit's device context in a
// window), takes the site's mouse input for markers and menus, and asks the
// container for repaints, its size and property notifications.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/formimage/logic/twips.h"
#include "controls/formimage/plenvo_ctrl.h"
#include "controls/formimage/signature_area.h"

namespace plenvo {

using orvo::com::MouseEvent;

namespace {

orvo::com::Rect PixelRect(int32_t left, int32_t top, int32_t width, int32_t height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, (left + width) / kTwipsPerPixel,
            (top + height) / kTwipsPerPixel};
}

orvo::com::Rect InkRect(const InkSurface& ink) { return PixelRect(ink.left, ink.top, ink.width, ink.height); }

orvo::com::Bitmap ToBitmap(const Picture& image) {
    orvo::com::Bitmap bitmap;
    bitmap.width = image.Width();
    bitmap.height = image.Height();
    bitmap.rgb.resize(static_cast<size_t>(bitmap.width) * bitmap.height * 3);
    uint8_t* out = bitmap.rgb.data();
    for (int y = 0; y < bitmap.height; ++y) {
        const uint32_t* row = image.Row(y);
        for (int x = 0; x < bitmap.width; ++x) {
            *out++ = static_cast<uint8_t>(row[x] >> 16);
            *out++ = static_cast<uint8_t>(row[x] >> 8);
            *out++ = static_cast<uint8_t>(row[x]);
        }
    }
    return bitmap;
}

void DrawInkStroke(orvo::com::Canvas& canvas, const InkStroke& stroke, orvo::com::Point origin) {
    std::vector<orvo::com::Point> points;
    for (const InkPoint& point : stroke) {
        points.push_back({origin.x + static_cast<int>(std::lround(point.x / kInkUnitsPerPixel)),
                          origin.y + static_cast<int>(std::lround(point.y / kInkUnitsPerPixel))});
    }
    // A stroke of one point is a dot.
    if (points.size() == 1) canvas.Line(points[0], {points[0].x + 1, points[0].y});
    else if (points.size() > 1) canvas.Polyline(points);
}

}  // namespace

// The container's answers while the control is sited; questions go through
// the prompt seam as without a site.
class PlenvoCtrl::SiteHost : public ControlHost {
public:
    explicit SiteHost(PlenvoCtrl* control) : control_(control) {}
    void Repaint() override { control_->InvalidateControl(); }
    void SizeChanged(int32_t widthTwips, int32_t heightTwips) override {
        control_->RequestSize(widthTwips / kTwipsPerPixel, heightTwips / kTwipsPerPixel);
    }
    void PropertyChanged(const std::string& name) override {
        orvo::com::DispId id = orvo::com::kDispIdUnknown;
        if (control_->GetIDsOfNames(name, &id) == orvo::com::kOk) control_->Control::PropertyChanged(id);
    }
    bool UserMode() override { return control_->AmbientUserMode(); }

private:
    PlenvoCtrl* control_;
};

void PlenvoCtrl::OnSetClientSite() {
    if (ClientSite()) {
        siteHost_ = std::make_shared<SiteHost>(this);
        host_ = siteHost_.get();
        FollowCanvasSize();
        return;
    }
    if (host_ == siteHost_.get()) host_ = &UnattendedHost();
    siteHost_.reset();
}

void PlenvoCtrl::OnDraw(orvo::com::Canvas& canvas, const orvo::com::Rect& bounds) {
    canvas.FillRect(bounds, "white");
    if (!children_.pictureVisible) {
        DrawSignatureArea(canvas);
        return;
    }
    const orvo::com::Bitmap bitmap = ToBitmap(canvas_.Image());
    if (bitmap.Valid()) canvas.DrawBitmap(bitmap, orvo::com::Rect{0, 0, bitmap.width, bitmap.height});
    if (children_.canvasBorder) {
        canvas.SetPen(orvo::com::Rgb(0, 0, 0), 1);
        canvas.SetBrush(std::nullopt);
        canvas.Rectangle(orvo::com::Rect{0, 0, bitmap.width, bitmap.height});
    }
}

// The saved signature picture, and over it the ink surface with its
// strokes, each in its own place as the window shows them.
void PlenvoCtrl::DrawSignatureArea(orvo::com::Canvas& canvas) {
    if (children_.signatureVisible) {
        const SignatureArea::Box& box = area_->SignatureBox();
        const orvo::com::Bitmap bitmap = ToBitmap(area_->SignaturePicture().Image());
        if (bitmap.Valid()) {
            const orvo::com::Rect at = PixelRect(box.left, box.top, 0, 0);
            canvas.DrawBitmap(bitmap, {at.left, at.top, at.left + bitmap.width, at.top + bitmap.height});
        }
    }
    if (!children_.inkVisible) return;
    const InkSurface& ink = area_->Ink();
    const orvo::com::Rect rect = InkRect(ink);
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    char back[8];
    std::snprintf(back, sizeof back, "#%06x", static_cast<unsigned>(ink.backColour & 0xFFFFFF));
    canvas.FillRect(rect, back);
    canvas.SetPen(orvo::com::Rgb(0, 0, 0), std::max(1, static_cast<int>(std::lround(ink.penWidth / kInkUnitsPerPixel))));
    for (const InkStroke& stroke : ink.ink.Strokes()) DrawInkStroke(canvas, stroke, {rect.left, rect.top});
    if (ink.CurrentStroke()) DrawInkStroke(canvas, *ink.CurrentStroke(), {rect.left, rect.top});
}

// The site's mouse over the ink surface draws on it. A stroke begun there
// keeps the mouse until its release, as the surface's own window captures it.
bool PlenvoCtrl::InkMouse(const MouseEvent& event) {
    if (!children_.inkVisible) {
        inkHover_ = false;
        return false;
    }
    // A press beside the surface keeps the mouse until its release.
    if (pressedBeside_) {
        if (event.kind == MouseEvent::Kind::Up) pressedBeside_ = false;
        return false;
    }
    InkSurface& ink = area_->Ink();
    const orvo::com::Rect rect = InkRect(ink);
    const bool inside = rect.Contains(event.at);
    if (!inside && !ink.Drawing() && event.kind == MouseEvent::Kind::Down) pressedBeside_ = true;
    if (inside != inkHover_ && !ink.Drawing()) {
        inkHover_ = inside;
        if (inside) ink.MouseEnter();
        else ink.MouseLeave();
        InvalidateControl();
    }
    if (!inside && !ink.Drawing()) return false;
    const int x = event.at.x - rect.left;
    const int y = event.at.y - rect.top;
    const int button = event.button == orvo::com::kButtonLeft ? 1 : event.button == orvo::com::kButtonRight ? 2 : 0;
    switch (event.kind) {
        case MouseEvent::Kind::Down:
            if (button == 0) return false;
            ink.MouseDown(button, x, y);
            if (button == 2) {
                area_->TakeMenuRequest();
                ShowSiteMenu(true, event.at);
            }
            break;
        case MouseEvent::Kind::Move:
            ink.MouseMove(x, y);
            break;
        case MouseEvent::Kind::Up:
            if (button == 0) return false;
            ink.MouseUp(button, x, y);
            break;
        case MouseEvent::Kind::DoubleClick:
            ink.DoubleClick();
            break;
        default:
            return false;
    }
    InvalidateControl();
    return true;
}

bool PlenvoCtrl::OnMouse(const MouseEvent& event) {
    if (InkMouse(event)) return true;
    // With the page hidden only the right button (the signature menu) is left.
    if (!children_.pictureVisible && event.kind != MouseEvent::Kind::Down) return false;
    const double x = event.at.x * double(kTwipsPerPixel);
    const double y = event.at.y * double(kTwipsPerPixel);
    switch (event.kind) {
        case MouseEvent::Kind::Move:
            CanvasMouseMove(x, y);
            return true;
        case MouseEvent::Kind::DoubleClick:
            if (event.button != orvo::com::kButtonLeft) return false;
            afterDoubleClick_ = true;
            CanvasDoubleClick();
            return true;
        case MouseEvent::Kind::Up:
            if (event.button != orvo::com::kButtonLeft) return false;
            CanvasMouseMove(x, y);
            CanvasMouseUp();
            // The release that ends a double-click is no click of its own.
            if (!afterDoubleClick_) CanvasClick();
            afterDoubleClick_ = false;
            return true;
        case MouseEvent::Kind::Down:
            if (event.button != orvo::com::kButtonRight) return false;
            if (children_.pictureVisible && children_.pictureEnabled) {
                ShowSiteMenu(false, event.at);
            } else if (children_.signatureVisible || children_.inkVisible) {
                ShowSiteMenu(true, event.at);
            }
            return true;
        default:
            return false;
    }
}

void PlenvoCtrl::ShowSiteMenu(bool signatureMenu, orvo::com::Point at) {
    const std::vector<MenuEntry> entries = signatureMenu ? SignatureMenu() : CanvasMenu();
    std::vector<const MenuEntry*> byCommand;
    std::function<std::vector<orvo::com::MenuItem>(const std::vector<MenuEntry>&)> build =
        [&](const std::vector<MenuEntry>& list) {
            std::vector<orvo::com::MenuItem> items;
            for (const MenuEntry& entry : list) {
                orvo::com::MenuItem item;
                item.caption = entry.caption;
                item.checked = entry.checked;
                if (!entry.submenu.empty()) {
                    item.submenu = build(entry.submenu);
                } else if (!entry.IsSeparator()) {
                    byCommand.push_back(&entry);
                    item.command = static_cast<int>(byCommand.size());
                }
                items.push_back(std::move(item));
            }
            return items;
        };
    const int chosen = PopupMenu(build(entries), at);
    if (chosen >= 1 && chosen <= static_cast<int>(byCommand.size())) {
        ChooseMenuEntry(*byCommand[chosen - 1]);
        InvalidateControl();
    }
}

}  // namespace plenvo
