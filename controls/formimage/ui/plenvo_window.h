// The control's window in a toolkit container: it shows the page canvas at
// one screen pixel per 15 twips, turns mouse input into the canvas's
// events in twips, opens the two popup menus and shows the toolkit's file
// dialog (input boxes and the colour chooser go through the prompt seam).
#pragma once

#include <wx/panel.h>

#include <memory>

#include "controls/formimage/plenvo_ctrl.h"

namespace plenvo {

class PlenvoWindow : public wxPanel {
public:
    // The window draws `control` and installs itself as its host; the
    // control must outlive the window or be released together with it.
    PlenvoWindow(wxWindow* parent, std::shared_ptr<PlenvoCtrl> control);
    ~PlenvoWindow() override;

    PlenvoCtrl& Control() { return *control_; }
    // The picture box's image as it would be painted now.
    wxBitmap CanvasBitmap() const;

private:
    class Host;
    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void ShowMenu(bool signatureMenu);

    std::shared_ptr<PlenvoCtrl> control_;
    std::unique_ptr<Host> host_;
    bool afterDoubleClick_ = false;
};

// The picture as a toolkit image.
wxImage ToWxImage(const Picture& picture);

}  // namespace plenvo
