// The page view: shows the current page at its display scale.
#pragma once

#include <wx/docview.h>
#include <wx/scrolwin.h>

namespace imbrel {

class ImbrelView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC* dc) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;

private:
    wxScrolledWindow* canvas_ = nullptr;
    wxDECLARE_DYNAMIC_CLASS(ImbrelView);
};

}  // namespace imbrel
