/*
 * Shows the document's core in the wx view. OnCreate builds a CImbrelViewModel and a ViewOutput
 * over the core and places a PageCanvas in the top-level frame. Drawing, scroll sizes and
 * printouts all go through these objects. OnUpdate and Refresh do the same reload, scroll and
 * repaint and differ only in the flag they pass to LoadPage. If creation fails, model_ stays null,
 * and each later method checks for that and returns.
 */
#include "scanner/ui/imbrel_view.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "scanner/core/imbrel_app.h"
#include "scanner/ui/imbrel_document.h"
#include "scanner/ui/page_canvas.h"
#include "scanner/ui/page_image_bitmap.h"

namespace imbrel {

wxIMPLEMENT_DYNAMIC_CLASS(ImbrelView, wxView);

bool ImbrelView::OnCreate(wxDocument* doc, long flags) {
    WriteTrace("CImbrelView::CImbrelView");
    if (!wxView::OnCreate(doc, flags)) return false;
    auto* frame = wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame);
    auto* imbrelDoc = dynamic_cast<ImbrelDocument*>(doc);
    // Creation needs a wxFrame as the top window and an ImbrelDocument. Otherwise it fails with no
    // model, so the other methods skip their work.
    if (!frame || !imbrelDoc) return false;
    model_ = std::make_unique<CImbrelViewModel>(imbrelDoc->Core());
    // ViewOutput gets the frame through a callback because SetFrame only runs on the next line.
    output_ = std::make_unique<ViewOutput>(*this, [this] { return GetFrame(); }, imbrelDoc->Core());
    SetFrame(frame);
    WriteTrace("CImbrelView::PreCreateWindow");
    canvas_ = new PageCanvas(frame, this);
    // Forces a layout so the new canvas fills the frame's client area.
    frame->SendSizeEvent();
    return true;
}

void ImbrelView::UpdateScrollSizes() {
    if (canvas_ && model_) SetPageScrollSize(*canvas_, *model_);
}

void ImbrelView::Refresh() {
    if (!model_) return;
    model_->LoadPage(false);
    UpdateScrollSizes();
    if (canvas_) canvas_->Refresh();
}

void ImbrelView::OnDraw(wxDC* dc) {
    if (model_) DrawPageView(*dc, *model_, canvas_ && canvas_->Tracking());
}

void ImbrelView::OnUpdate(wxView*, wxObject*) {
    if (!model_) return;
    model_->LoadPage(true);
    UpdateScrollSizes();
    if (canvas_) canvas_->Refresh();
}

void ImbrelView::OnInitialUpdate() {
    OnUpdate(nullptr, nullptr);
    // The first update always starts with no selection, and scroll sizes are computed again
    // afterward.
    if (model_) model_->selection = {};
    UpdateScrollSizes();
    if (output_) output_->OnInitialUpdate();
}

void ImbrelView::OnChangeFilename() {
    // The toolkit would show the file's name alone; the title stays the
    // stored one with its page numbers, and the frame adds the program's name.
    if (auto* doc = dynamic_cast<ImbrelDocument*>(GetDocument())) doc->TitleChanged(doc->Core().ShownTitle());
}

wxPrintout* ImbrelView::OnCreatePrintout() { return output_ ? output_->CreatePrintout() : nullptr; }

bool ImbrelView::OnClose(bool deleteWindow) {
    if (!wxView::OnClose(deleteWindow)) return false;
    // The canvas is destroyed only when wx asks for the windows to go. The pointer is cleared so
    // that Refresh and OnDraw skip it later.
    if (canvas_ && deleteWindow) {
        canvas_->Destroy();
        canvas_ = nullptr;
    }
    return true;
}

}  // namespace imbrel
