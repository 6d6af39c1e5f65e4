#include "controls/formimage/ui/log_viewer.h"

#include <wx/textctrl.h>

#include "controls/formimage/logic/twips.h"

namespace plenvo {

LogViewer::LogViewer(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Log File Viewer", wxDefaultPosition, wxSize(640, 480),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    txtLogFile_ = new wxTextCtrl(this, wxID_ANY, "", wxPoint(0, 0), wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL, wxDefaultValidator, "txtLogFile");
    Bind(wxEVT_SIZE, &LogViewer::OnSize, this);
}

void LogViewer::SetText(const std::string& text) { txtLogFile_->SetValue(wxString::FromUTF8(text)); }

void LogViewer::OnSize(wxSizeEvent& event) {
    // The frame and caption took 240 by 580 twips on the system the form
    // was laid out on; here the client area is the room the box gets.
    txtLogFile_->SetSize(GetClientSize());
    event.Skip();
}

void ShowLogViewerModal(wxWindow* parent, const std::string& text) {
    LogViewer viewer(parent);
    viewer.SetText(text);
    viewer.ShowModal();
}

}  // namespace plenvo
