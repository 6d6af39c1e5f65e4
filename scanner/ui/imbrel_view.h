// CImbrelView: shows the current page at its display scale on a gray
// ground, with the selection the user drags; forwards every command to
// CImbrelViewModel.
#pragma once

#include <wx/docview.h>

#include <memory>

#include "scanner/core/view_model.h"
#include "scanner/ui/page_canvas.h"
#include "scanner/ui/view_output.h"

namespace imbrel {

class ImbrelView : public wxView, public PageViewHost {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC* dc) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    // A new file name (open, Save As) leaves the document's own title.
    void OnChangeFilename() override;
    // After the document was opened or made: the first update.
    void OnInitialUpdate();
    wxPrintout* OnCreatePrintout() override;

    CImbrelViewModel* Model() override { return model_.get(); }
    // After a command changed the page: scroll sizes and repaint.
    void Refresh();
    void UpdateScrollSizes() override;

private:
    PageCanvas* canvas_ = nullptr;
    std::unique_ptr<CImbrelViewModel> model_;
    std::unique_ptr<ViewOutput> output_;
    wxDECLARE_DYNAMIC_CLASS(ImbrelView);
};

}  // namespace imbrel
