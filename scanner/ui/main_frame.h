// CMainFrame: the program's single-document main window.
#pragma once

#include <wx/docview.h>

#include <optional>

#include "scanner/core/window_placement.h"

namespace imbrel {

class CMainFrame : public wxDocParentFrame {
public:
    CMainFrame(wxDocManager* manager);
    // Shows the window maximised when it was closed so, else normally.
    void ShowAtStart();
    // Raises the frame only once it is shown: the document manager raises
    // the view's frame as it creates a document, which would map the frame
    // at start before it is complete and placed.
    void Raise() override;

private:
    void OnDropFiles(wxDropFilesEvent& event);

    std::optional<WindowPlacement> placement_;
    bool scannerAvailable_ = false;
    wxRect normalRect_;
};

}  // namespace imbrel
