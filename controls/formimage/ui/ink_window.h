// The ink surface on the display: the mouse goes to the surface's logic,
// which keeps the strokes and raises the control's events; this window
// only paints the background colour and the ink.
#pragma once

#include <wx/panel.h>

#include "controls/formimage/logic/ink_surface.h"

namespace plenvo {

class InkWindow : public wxPanel {
public:
    InkWindow(wxWindow* parent, InkSurface* surface);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    InkSurface* surface_;
};

}  // namespace plenvo
