// A site that places a control in a wx window: a child window of the
// container's `parent` at the control's bounds, painted through the
// control's OnDraw on a WxCanvas, with the toolkit's mouse, key and focus
// events turned into the layer's and handed to the control.
//
//   WxControlSite site(frame);
//   site.Attach(control, Rect{10, 10, 330, 210});   // the window appears
//
// The window belongs to `parent` as every child does; the site ends it
// when the site ends first, and notices when the parent ended it first.
#pragma once

#include <wx/bitmap.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <functional>
#include <vector>

#include "platform/com/site.h"

namespace orvo::com {

class WxControlSite : public SiteBase {
public:
    explicit WxControlSite(wxWindow* parent);
    ~WxControlSite() override;

    // The control's window; null once the parent destroyed it.
    wxWindow* GetWindow() const;
    void* Window() override { return GetWindow(); }

    void Invalidate(const Rect* area) override;
    bool RequestFocus() override;
    // Shows a popup menu at `at` (control coordinates) and waits for the
    // choice, unless `menuChooser` is set: scripts answer through it.
    int PopupMenu(const std::vector<MenuItem>& menu, Point at) override;
    // The menu on the screen, whatever `menuChooser` says.
    int ShowPopupMenu(const std::vector<MenuItem>& menu, Point at);

    std::function<int(const std::vector<MenuItem>& menu, Point at)> menuChooser;

    // The control's drawing at its size, as OnPaint draws it.
    wxBitmap Snapshot();

protected:
    void ApplyBounds() override;
    void ApplyVisible() override;
    void ApplyEnabled() override;

private:
    class SiteWindow;
    friend class SiteWindow;
    SiteWindow* window_;
};

// The toolkit's menu of `menu`; each command entry gets the id
// wxID_HIGHEST + 1 + its index in `commands`, where its command goes.
wxMenu* BuildWxMenu(const std::vector<MenuItem>& menu, std::vector<int>* commands);

// The platform's virtual-key number of a toolkit key code (0: none).
int KeyCodeFromWx(int wxKeyCode);

}  // namespace orvo::com
