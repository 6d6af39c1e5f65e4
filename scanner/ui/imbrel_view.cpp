#include "scanner/ui/imbrel_view.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "scanner/core/imbrel_app.h"
#include "scanner/ui/imbrel_document.h"
#include "scanner/ui/page_image_bitmap.h"

namespace imbrel {

wxIMPLEMENT_DYNAMIC_CLASS(ImbrelView, wxView);

namespace {

class PageCanvas : public wxScrolledWindow {
public:
    PageCanvas(wxWindow* parent, ImbrelView* view)
        : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxWANTS_CHARS),
          view_(view) {
        SetBackgroundColour(wxColour(128, 128, 128));
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            DoPrepareDC(dc);
            view_->OnDraw(&dc);
        });
        Bind(wxEVT_LEFT_DOWN, &PageCanvas::OnLeftDown, this);
        Bind(wxEVT_MOTION, &PageCanvas::OnMotion, this);
        Bind(wxEVT_LEFT_UP, &PageCanvas::OnLeftUp, this);
        Bind(wxEVT_KEY_DOWN, &PageCanvas::OnKey, this);
    }

    bool dragging = false;
    wxPoint from, to;

private:
    void OnLeftDown(wxMouseEvent& e) {
        if (view_->Model()->DisplayImage().IsEmpty()) {
            wxBell();
            return;
        }
        dragging = true;
        from = to = e.GetPosition();
        CaptureMouse();
    }
    void OnMotion(wxMouseEvent& e) {
        if (!dragging) return;
        to = e.GetPosition();
        Refresh();
    }
    void OnLeftUp(wxMouseEvent& e) {
        if (!dragging) return;
        dragging = false;
        if (HasCapture()) ReleaseMouse();
        to = e.GetPosition();
        int sx = 0, sy = 0;
        CalcUnscrolledPosition(0, 0, &sx, &sy);
        PageRect r{from.x, from.y, to.x, to.y};
        if (r.left == r.right || r.top == r.bottom) r = {};  // a click empties the selection
        view_->Model()->SetSelectionFromDrag(r, sx, sy);
        Refresh();
    }
    void OnKey(wxKeyEvent& e) {
        int x = 0, y = 0;
        GetViewStart(&x, &y);
        int ux = 0, uy = 0;
        GetScrollPixelsPerUnit(&ux, &uy);
        int px = x * std::max(ux, 1), py = y * std::max(uy, 1);
        switch (e.GetKeyCode()) {
            case WXK_UP: py = std::max(py - 10, 0); break;
            case WXK_DOWN: py += 10; break;
            case WXK_LEFT: px = std::max(px - 10, 0); break;
            case WXK_RIGHT: px += 10; break;
            default: e.Skip(); return;
        }
        Scroll(px / std::max(ux, 1), py / std::max(uy, 1));
    }

    ImbrelView* view_;
};

}  // namespace

bool ImbrelView::OnCreate(wxDocument* doc, long flags) {
    WriteTrace("CImbrelView::CImbrelView");
    if (!wxView::OnCreate(doc, flags)) return false;
    auto* frame = wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame);
    auto* imbrelDoc = dynamic_cast<ImbrelDocument*>(doc);
    if (!frame || !imbrelDoc) return false;
    model_ = std::make_unique<CImbrelViewModel>(imbrelDoc->Core());
    output_ = std::make_unique<ViewOutput>(*this, imbrelDoc->Core());
    SetFrame(frame);
    WriteTrace("CImbrelView::PreCreateWindow");
    canvas_ = new PageCanvas(frame, this);
    canvas_->SetScrollRate(1, 1);
    frame->SendSizeEvent();
    return true;
}

void ImbrelView::UpdateScrollSizes() {
    if (!canvas_ || !model_) return;
    const PageImage& image = model_->DisplayImage();
    int scale = model_->Scale();
    if (image.IsEmpty())
        canvas_->SetVirtualSize(0, 0);
    else
        canvas_->SetVirtualSize(image.Width() * scale / 100, image.Height() * scale / 100);
}

void ImbrelView::Refresh() {
    if (!model_) return;
    model_->LoadPage(false);
    UpdateScrollSizes();
    if (canvas_) canvas_->Refresh();
}

void ImbrelView::OnDraw(wxDC* dc) {
    if (!model_) return;
    const PageImage& page = model_->DisplayImage();
    if (page.IsEmpty()) return;
    WriteTrace("CImbrelView::OnDraw - drawing the bitmap");
    WriteTrace("CImbrelView::OnDraw - rending image to handle control");
    wxImage image = ToWxImage(page);
    int scale = model_->Scale();
    if (scale != 100)
        image.Rescale(std::max(1, image.GetWidth() * scale / 100), std::max(1, image.GetHeight() * scale / 100));
    dc->DrawBitmap(wxBitmap(image), 0, 0);
    auto* canvas = static_cast<PageCanvas*>(canvas_);
    dc->SetBrush(*wxTRANSPARENT_BRUSH);
    dc->SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    if (canvas && canvas->dragging) {
        wxPoint a = canvas->CalcUnscrolledPosition(canvas->from), b = canvas->CalcUnscrolledPosition(canvas->to);
        dc->DrawRectangle(wxRect(a, b));
    } else if (!model_->selection.IsEmpty()) {
        const PageRect& s = model_->selection;
        dc->DrawRectangle(s.left, s.top, s.Width(), s.Height());
    }
}

void ImbrelView::OnUpdate(wxView*, wxObject*) {
    if (!model_) return;
    model_->LoadPage(true);
    UpdateScrollSizes();
    if (canvas_) canvas_->Refresh();
}

void ImbrelView::OnInitialUpdate() {
    OnUpdate(nullptr, nullptr);
    if (model_) model_->selection = {};
    UpdateScrollSizes();
    if (output_) output_->OnInitialUpdate();
}

wxPrintout* ImbrelView::OnCreatePrintout() { return output_ ? output_->CreatePrintout() : nullptr; }

bool ImbrelView::OnClose(bool deleteWindow) {
    if (!wxView::OnClose(deleteWindow)) return false;
    if (canvas_ && deleteWindow) {
        canvas_->Destroy();
        canvas_ = nullptr;
    }
    return true;
}

}  // namespace imbrel
