// The control placed in a container's site: it paints the page canvas
// through the container's canvas (the toolkit's device context in a
// window), takes the site's mouse input for markers and menus, and asks the
// container for repaints, its size and property notifications; unsited,
// those requests do nothing.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/formimage/logic/signature_drawing.h"
#include "controls/formimage/logic/twips.h"
#include "controls/formimage/plenvo_ctrl.h"

namespace plenvo {

using orvo::com::MouseEvent;

namespace {

orvo::com::Rect InkRect(const InkSurface& ink) { return PixelRect(ink.left, ink.top, ink.width, ink.height); }

}  // namespace

void PlenvoCtrl::OnSetClientSite() {
    if (ClientSite()) FollowCanvasSize();
}

void PlenvoCtrl::OnDraw(orvo::com::Canvas& canvas, const orvo::com::Rect& bounds) {
    canvas.FillRect(bounds, "white");
    if (!state_.children.pictureVisible) {
        DrawSignatureArea(canvas, *area_, state_.children);
        return;
    }
    const orvo::com::Bitmap bitmap = ToCanvasBitmap(canvas_.Image());
    if (bitmap.Valid()) canvas.DrawBitmap(bitmap, orvo::com::Rect{0, 0, bitmap.width, bitmap.height});
    if (state_.children.canvasBorder) {
        canvas.SetPen(orvo::com::Rgb(0, 0, 0), 1);
        canvas.SetBrush(std::nullopt);
        canvas.Rectangle(orvo::com::Rect{0, 0, bitmap.width, bitmap.height});
    }
}

// The site's mouse over the ink surface draws on it. A stroke begun there
// keeps the mouse until its release, as the surface's own window captures it.
bool PlenvoCtrl::InkMouse(const MouseEvent& event) {
    if (!state_.children.inkVisible) {
        inkHover_ = false;
        return false;
    }
    // A press beside the surface keeps the mouse until its release.
    if (pressedBeside_) {
        if (event.kind == MouseEvent::Kind::Up) pressedBeside_ = false;
        return false;
    }
    InkSurface& ink = area_->Ink().Surface();
    const orvo::com::Rect rect = InkRect(ink);
    // Sized to the surface, the control sees the pointer leave it only by
    // the site's leave.
    const bool inside = event.kind != MouseEvent::Kind::Leave && rect.Contains(event.at);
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
                area_->Capture().TakeMenuRequest();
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

// The pad icons and the saved signature picture: their clicks go to the
// capture's and the signature's handlers. An icon handler's failure has no
// page to reach here; it goes to the trace.
bool PlenvoCtrl::SignatureMouse(const MouseEvent& event) {
    const Children& children = state_.children;
    if (children.pictureVisible || (!children.padVisible && !children.inkVisible && !children.signatureVisible)) {
        return false;
    }
    const int32_t x = event.at.x * kTwipsPerPixel;
    const int32_t y = event.at.y * kTwipsPerPixel;
    PadCapture& capture = area_->Capture();
    const int icon = IconAt(capture, x, y);
    const bool onPicture = children.signatureVisible && area_->Texts().SignatureBox().Contains(x, y);
    // A release ends the press on an icon wherever it happens.
    const int pressed = pressedIcon_;
    if (event.kind == MouseEvent::Kind::Up) pressedIcon_ = 0;
    if (icon == 0 && pressed == 0 && !onPicture) return false;
    const int button = event.button == orvo::com::kButtonLeft ? 1 : event.button == orvo::com::kButtonRight ? 2 : 0;
    bool taken = true;
    try {
        switch (event.kind) {
            case MouseEvent::Kind::Down:
                if (icon == 1 && button != 0) {
                    capture.IconMouseDown(button);
                    if (capture.TakeMenuRequest()) ShowSiteMenu(true, event.at);
                } else if (icon != 0 && button == 1) {
                    pressedIcon_ = icon;
                } else if (icon == 0 && onPicture && button == 2) {
                    ShowSiteMenu(true, event.at);
                } else {
                    taken = icon != 0;
                }
                break;
            case MouseEvent::Kind::Up:
                // A click: the press and the release on the same icon.
                if (pressed == 2 && icon == 2 && button == 1) capture.AcceptIconClick();
                if (pressed == 3 && icon == 3 && button == 1) capture.CancelIconClick();
                taken = pressed != 0 || icon != 0;
                break;
            case MouseEvent::Kind::DoubleClick:
                if (button != 1) {
                    taken = icon != 0;
                } else if (icon == 1) {
                    capture.IconDblClick();
                } else if (icon == 0 && onPicture) {
                    area_->Texts().SignatureDblClick();
                }
                break;
            default:
                taken = icon != 0;
                break;
        }
    } catch (const ControlError& error) {
        trace_.WriteLog("  >>signature area event failed: " + std::to_string(error.number) + " " + error.description);
    }
    InvalidateControl();
    return taken;
}

bool PlenvoCtrl::OnMouse(const MouseEvent& event) {
    if (SignatureMouse(event)) return true;
    if (InkMouse(event)) return true;
    // With the page hidden only the right button (the signature menu) is left.
    if (!state_.children.pictureVisible && event.kind != MouseEvent::Kind::Down) return false;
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
            if (state_.children.pictureVisible && state_.children.pictureEnabled) {
                ShowSiteMenu(false, event.at);
            } else if (state_.children.signatureVisible || state_.children.inkVisible) {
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
                item.checkable = entry.checkable;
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
