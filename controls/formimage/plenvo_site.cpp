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


void PlenvoCtrl::OnSetClientSite() {
    if (ClientSite()) FollowCanvasSize();
}

void PlenvoCtrl::OnDraw(orvo::com::Canvas& canvas, const orvo::com::Rect& bounds) {
    canvas.FillRect(bounds, "white");
    if (!pictureVisible_) {
        signatureSite_.Draw(canvas);
        return;
    }
    const orvo::com::Bitmap bitmap = ToCanvasBitmap(canvas_.Image());
    if (bitmap.Valid()) canvas.DrawBitmap(bitmap, orvo::com::Rect{0, 0, bitmap.width, bitmap.height});
    if (canvasBorder_) {
        canvas.SetPen(orvo::com::Rgb(0, 0, 0), 1);
        canvas.SetBrush(std::nullopt);
        canvas.Rectangle(orvo::com::Rect{0, 0, bitmap.width, bitmap.height});
    }
}

bool PlenvoCtrl::OnMouse(const MouseEvent& event) {
    const SignatureSite::Answer answer = signatureSite_.Mouse(event, pictureVisible_);
    if (answer.menu) ShowSiteMenu(true, event.at);
    if (answer.repaint) InvalidateControl();
    if (answer.taken || !pictureVisible_) return answer.taken;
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
            if (pictureEnabled_) {
                ShowSiteMenu(false, event.at);
            } else if (area_->Texts().Visible() || area_->Ink().Visible()) {
                ShowSiteMenu(true, event.at);
            }
            return true;
        default:
            return false;
    }
}

void PlenvoCtrl::ShowSiteMenu(bool signatureMenu, orvo::com::Point at) {
    const std::vector<MenuEntry> entries = signatureMenu ? SignatureMenu() : CanvasMenu();
    const SiteMenu menu = ToSiteMenu(entries);
    if (const MenuEntry* chosen = menu.Chosen(PopupMenu(menu.items, at))) {
        ChooseMenuEntry(*chosen);
        InvalidateControl();
    }
}

}  // namespace plenvo
