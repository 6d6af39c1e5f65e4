#include "controls/formimage/ui/signature_panel.h"

#include <wx/dcbuffer.h>

#include "controls/formimage/signature_area.h"
#include "controls/formimage/ui/ink_window.h"
#include "controls/formimage/ui/plenvo_window.h"

namespace plenvo {

namespace {

wxRect IconRect(const IconBox& icon) {
    return {icon.left / kTwipsPerPixel, icon.top / kTwipsPerPixel, icon.width / kTwipsPerPixel,
            icon.height / kTwipsPerPixel};
}

// The form's three icons: a pen to start, a check to accept, a cross to cancel.
void DrawIcon(wxDC& dc, int which, const wxRect& r) {
    dc.SetBrush(wxBrush(wxColour(255, 255, 225)));
    dc.SetPen(wxPen(wxColour(90, 90, 90)));
    dc.DrawRectangle(r);
    const int l = r.GetLeft() + 3, t = r.GetTop() + 3, w = r.GetWidth() - 6, h = r.GetHeight() - 6;
    switch (which) {
        case 1:
            dc.SetPen(wxPen(wxColour(0, 0, 160), 2));
            dc.DrawLine(l, t + h, l + w, t);
            dc.DrawLine(l, t + h, l + 3, t + h);
            break;
        case 2:
            dc.SetPen(wxPen(wxColour(0, 140, 0), 2));
            dc.DrawLine(l, t + h / 2, l + w / 3, t + h);
            dc.DrawLine(l + w / 3, t + h, l + w, t);
            break;
        default:
            dc.SetPen(wxPen(wxColour(200, 0, 0), 2));
            dc.DrawLine(l, t, l + w, t + h);
            dc.DrawLine(l, t + h, l + w, t);
            break;
    }
}

}  // namespace

SignaturePanel::SignaturePanel(wxWindow* parent, std::shared_ptr<PlenvoCtrl> control)
    : wxPanel(parent, wxID_ANY), control_(std::move(control)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    ink_ = new InkWindow(this, &control_->Signature().Ink());
    Bind(wxEVT_PAINT, &SignaturePanel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &SignaturePanel::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &SignaturePanel::OnRightDown, this);
    Bind(wxEVT_LEFT_DCLICK, &SignaturePanel::OnDoubleClick, this);
    Sync();
}

void SignaturePanel::Sync() {
    SignatureArea& area = control_->Signature();
    const Children& children = control_->ChildState();
    const wxSize size(std::max(1, area.Pad().width / kTwipsPerPixel), std::max(1, area.Pad().height / kTwipsPerPixel));
    SetMinSize(size);
    SetSize(size);
    ink_->SetSize(wxSize(std::max(1, area.Ink().width / kTwipsPerPixel), std::max(1, area.Ink().height / kTwipsPerPixel)));
    ink_->Show(children.inkVisible);
    ink_->Enable(children.inkEnabled);
    ink_->Refresh();
    Refresh();
}

int SignaturePanel::IconAt(const wxPoint& at) const {
    SignatureArea& area = control_->Signature();
    // The accept icon first: it lies apart; start and cancel share a place.
    if (area.AcceptIcon().visible && IconRect(area.AcceptIcon()).Contains(at)) return 2;
    if (area.CancelIcon().visible && IconRect(area.CancelIcon()).Contains(at)) return 3;
    if (area.PadIcon().visible && IconRect(area.PadIcon()).Contains(at)) return 1;
    return 0;
}

void SignaturePanel::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    SignatureArea& area = control_->Signature();
    if (control_->ChildState().signatureVisible) {
        dc.DrawBitmap(wxBitmap(ToWxImage(area.SignaturePicture().Image())), 0, 0);
    }
    if (area.PadIcon().visible) DrawIcon(dc, 1, IconRect(area.PadIcon()));
    if (area.AcceptIcon().visible) DrawIcon(dc, 2, IconRect(area.AcceptIcon()));
    if (area.CancelIcon().visible) DrawIcon(dc, 3, IconRect(area.CancelIcon()));
}

void SignaturePanel::OnLeftDown(wxMouseEvent& event) {
    SignatureArea& area = control_->Signature();
    try {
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
    } catch (const PadCallError&) {
        // An icon handler's failure would reach no page here.
    }
    Sync();
}

void SignaturePanel::OnRightDown(wxMouseEvent& event) {
    try {
        if (IconAt(event.GetPosition()) == 1) control_->Signature().IconMouseDown(2);
    } catch (const PadCallError&) {
    }
}

void SignaturePanel::OnDoubleClick(wxMouseEvent& event) {
    if (IconAt(event.GetPosition()) == 1)
        control_->Signature().IconDblClick();
    else if (control_->ChildState().signatureVisible)
        control_->Signature().SignatureDblClick();
    Sync();
}

}  // namespace plenvo
