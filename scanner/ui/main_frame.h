// CMainFrame: the program's single-document main window.
#pragma once

#include <wx/docview.h>

namespace imbrel {

class CMainFrame : public wxDocParentFrame {
public:
    CMainFrame(wxDocManager* manager);

private:
    void OnDropFiles(wxDropFilesEvent& event);
};

}  // namespace imbrel
