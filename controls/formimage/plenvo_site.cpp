// The control placed in a container's site: it paints the page canvas
// through the container's canvas (the toolkit's device context in a
// window), takes the site's mouse input for markers and menus, and asks the
// container for repaints, its size and property notifications.
#include "controls/formimage/logic/twips.h"
#include "controls/formimage/plenvo_ctrl.h"

namespace plenvo {

using orvo::com::MouseEvent;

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
    if (!children_.pictureVisible) return;
    const Picture& image = canvas_.Image();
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
    if (bitmap.Valid()) canvas.DrawBitmap(bitmap, orvo::com::Rect{0, 0, bitmap.width, bitmap.height});
    if (children_.canvasBorder) {
        canvas.SetPen(orvo::com::Rgb(0, 0, 0), 1);
        canvas.SetBrush(std::nullopt);
        canvas.Rectangle(orvo::com::Rect{0, 0, bitmap.width, bitmap.height});
    }
}

bool PlenvoCtrl::OnMouse(const MouseEvent& event) {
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
