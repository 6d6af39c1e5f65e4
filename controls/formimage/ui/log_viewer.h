// frmLogViewer: the trace text in a read-only box, shown modally.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

namespace plenvo {

class LogViewer : public wxDialog {
public:
    explicit LogViewer(wxWindow* parent);
    void SetText(const std::string& text);

private:
    void OnSize(wxSizeEvent& event);
    wxTextCtrl* txtLogFile_;
};

void ShowLogViewerModal(wxWindow* parent, const std::string& text);

}  // namespace plenvo
