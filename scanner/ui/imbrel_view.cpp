#include "scanner/ui/imbrel_view.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include "scanner/core/imbrel_app.h"
#include "scanner/ui/imbrel_document.h"
#include "scanner/ui/page_image_bitmap.h"

namespace imbrel {

wxIMPLEMENT_DYNAMIC_CLASS(ImbrelView, wxView);

namespace {

class PageCanvas : public wxScrolledWindow {
public:
    PageCanvas(wxWindow* parent, ImbrelView* view) : wxScrolledWindow(parent), view_(view) {
        SetBackgroundColour(wxColour(128, 128, 128));
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            DoPrepareDC(dc);
            view_->OnDraw(&dc);
        });
    }

private:
    ImbrelView* view_;
};

}  // namespace

bool ImbrelView::OnCreate(wxDocument* doc, long flags) {
    WriteTrace("CImbrelView::CImbrelView");
    if (!wxView::OnCreate(doc, flags)) return false;
    auto* frame = wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame);
    if (!frame) return false;
    SetFrame(frame);
    WriteTrace("CImbrelView::PreCreateWindow");
    canvas_ = new PageCanvas(frame, this);
    canvas_->SetScrollRate(10, 10);
    frame->SendSizeEvent();
    return true;
}

void ImbrelView::OnDraw(wxDC* dc) {
    auto* doc = dynamic_cast<ImbrelDocument*>(GetDocument());
    if (!doc) return;
    CScannedBitmap* page = doc->Core().Page(doc->Core().currentPage);
    if (!page || page->image.IsEmpty()) return;
    wxImage image = ToWxImage(page->image);
    int scale = page->displayScale > 0 ? page->displayScale : 100;
    if (scale != 100)
        image.Rescale(std::max(1, image.GetWidth() * scale / 100), std::max(1, image.GetHeight() * scale / 100));
    dc->DrawBitmap(wxBitmap(image), 0, 0);
}

void ImbrelView::OnUpdate(wxView*, wxObject*) {
    if (!canvas_) return;
    auto* doc = dynamic_cast<ImbrelDocument*>(GetDocument());
    CScannedBitmap* page = doc ? doc->Core().Page(doc->Core().currentPage) : nullptr;
    if (page && !page->image.IsEmpty())
        canvas_->SetVirtualSize(page->image.Width() * page->displayScale / 100,
                                page->image.Height() * page->displayScale / 100);
    else
        canvas_->SetVirtualSize(0, 0);
    canvas_->Refresh();
}

bool ImbrelView::OnClose(bool deleteWindow) {
    if (!wxView::OnClose(deleteWindow)) return false;
    if (canvas_ && deleteWindow) {
        canvas_->Destroy();
        canvas_ = nullptr;
    }
    return true;
}

}  // namespace imbrel
