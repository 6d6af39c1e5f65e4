// The control's signature area on the display: the ink surface while it is
// shown, otherwise the pad's area with the saved signature picture, and
// the three pad icons where the signature area put them. Clicks on the
// icons and the picture go to the signature area.
#pragma once

#include <wx/panel.h>

#include <memory>

#include "controls/formimage/plenvo_ctrl.h"

namespace plenvo {

class InkWindow;

class SignaturePanel : public wxPanel {
public:
    SignaturePanel(wxWindow* parent, std::shared_ptr<PlenvoCtrl> control);
    // Follows the control's state (surfaces shown, icons, picture).
    void Sync();

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    // Which icon (1 start, 2 accept, 3 cancel) lies under the point; 0 none.
    int IconAt(const wxPoint& at) const;

    std::shared_ptr<PlenvoCtrl> control_;
    InkWindow* ink_ = nullptr;
};

}  // namespace plenvo
