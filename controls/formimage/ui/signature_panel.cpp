/*
 * Shows the control's signature area as a wxWidgets panel with a child InkWindow over the ink
 * surface. The panel paints through DrawSignatureArea and turns mouse clicks into calls on the
 * signature engine's capture and text parts. Sync converts the pad and ink sizes from twips to
 * pixels, then sets the child's size, visibility and enabled state from the control's child state.
 * The constructor, left clicks and double clicks all end with Sync, so the display follows the
 * engine. Hit tests convert pixel points back to twips before asking which icon lies under them.
 */
#include "controls/formimage/ui/signature_panel.h"

#include <wx/dcbuffer.h>

#include "controls/formimage/logic/signature_drawing.h"
#include "controls/formimage/logic/twips.h"
#include "controls/formimage/ui/ink_window.h"
#include "platform/com/wx/wx_canvas.h"

namespace plenvo {

SignaturePanel::SignaturePanel(wxWindow* parent, std::shared_ptr<PlenvoCtrl> control)
    : wxPanel(parent, wxID_ANY), control_(std::move(control)) {
    // wxAutoBufferedPaintDC in OnPaint needs this style, and OnPaint clears the background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The ink window keeps a pointer into the control's ink surface, so it relies on control_
    // keeping the control alive.
    ink_ = new InkWindow(this, &control_->Signature().Ink().Surface());
    Bind(wxEVT_PAINT, &SignaturePanel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &SignaturePanel::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &SignaturePanel::OnRightDown, this);
    Bind(wxEVT_LEFT_DCLICK, &SignaturePanel::OnDoubleClick, this);
    Sync();
}

void SignaturePanel::Sync() {
    SignatureEngine& area = control_->Signature();
    const Children& children = control_->ChildState();
    const PadLink& pad = area.Detection().Pad();
    const InkSurface& ink = area.Ink().Surface();
    // Twips become pixels by integer division, clamped to at least 1, so a pad narrower than
    // kTwipsPerPixel, or zero, still gives a usable 1-pixel size.
    const wxSize size(std::max(1, pad.width / kTwipsPerPixel), std::max(1, pad.height / kTwipsPerPixel));
    SetMinSize(size);
    SetSize(size);
    ink_->SetSize(wxSize(std::max(1, ink.width / kTwipsPerPixel), std::max(1, ink.height / kTwipsPerPixel)));
    ink_->Show(children.inkVisible);
    ink_->Enable(children.inkEnabled);
    ink_->Refresh();
    Refresh();
}

int SignaturePanel::IconAt(const wxPoint& at) const {
    // Pixels are multiplied back into twips, the reverse of Sync's division, because the capture's
    // icon positions are in twips.
    return plenvo::IconAt(control_->Signature().Capture(), at.x * kTwipsPerPixel, at.y * kTwipsPerPixel);
}

void SignaturePanel::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    orvo::com::WxCanvas canvas(dc);
    DrawSignatureArea(canvas, control_->Signature(), control_->ChildState());
}

void SignaturePanel::OnLeftDown(wxMouseEvent& event) {
    PadCapture& area = control_->Signature().Capture();
    try {
        // The result follows the header's codes: 1 start, 2 accept, 3 cancel, 0 (no icon) falls to
        // default and does nothing.
        switch (IconAt(event.GetPosition())) {
            case 1:
                area.IconMouseDown(1);
                break;
            case 2:
                area.AcceptIconClick();
                break;
            case 3:
                area.CancelIconClick();
                break;
            default:
                break;
        }
    } catch (const ControlError&) {
        // An icon handler's failure would reach no page here.
    }
    // Sync runs whether an icon was hit, missed, or its handler threw.
    Sync();
}

void SignaturePanel::OnRightDown(wxMouseEvent& event) {
    try {
        // A right click counts only on the start icon and passes button 2; no Sync follows it.
        if (IconAt(event.GetPosition()) == 1) control_->Signature().Capture().IconMouseDown(2);
    } catch (const ControlError&) {
    }
}

void SignaturePanel::OnDoubleClick(wxMouseEvent& event) {
    // The start icon takes precedence; otherwise the double click reaches the signature text only
    // while the signature is shown.
    if (IconAt(event.GetPosition()) == 1)
        control_->Signature().Capture().IconDblClick();
    else if (control_->ChildState().signatureVisible)
        control_->Signature().Texts().SignatureDblClick();
    Sync();
}

}  // namespace plenvo
