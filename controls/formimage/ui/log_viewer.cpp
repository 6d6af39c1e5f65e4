#include "controls/formimage/ui/log_viewer.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "platform/ui/wx_text.h"

namespace plenvo {

namespace {

class LogViewer : public wxDialog {
public:
    explicit LogViewer(wxWindow* parent)
        : wxDialog(parent, wxID_ANY, "Log File Viewer", wxDefaultPosition, wxSize(640, 480),
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
        txtLogFile_ = new wxTextCtrl(this, wxID_ANY, "", wxPoint(0, 0), GetClientSize(),
                                     wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL, wxDefaultValidator, "txtLogFile");
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            // The frame and caption took 240 by 580 twips on the system the
            // form was laid out on; here the client area is the room the box gets.
            txtLogFile_->SetSize(GetClientSize());
            event.Skip();
        });
        // The viewer has no buttons: Escape closes it too.
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_ESCAPE) EndModal(wxID_CANCEL);
            else event.Skip();
        });
        CentreOnParent();
    }
    void SetText(const std::string& text) { txtLogFile_->SetValue(orvo::ui::ToWx(text)); }

private:
    wxTextCtrl* txtLogFile_;
};

}  // namespace

std::optional<std::string> ShowLogViewerForm(const orvo::prompt::Request& request) {
    LogViewer viewer(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    viewer.SetText(orvo::prompt::FormFields(request, "")["txtLogFile"]);
    viewer.ShowModal();
    return std::string();
}

}  // namespace plenvo
