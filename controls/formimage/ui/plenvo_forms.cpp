// The control's own dialogs, supplied to the prompt seam under their names:
// a container that shows toolkit dialogs shows these instead of generic ones.
#include <wx/app.h>
#include <wx/filedlg.h>

#include "controls/formimage/plenvo_questions.h"
#include "controls/formimage/ui/log_viewer.h"
#include "controls/formimage/ui/pad_model_dialog.h"
#include "platform/winapi/prompts.h"
#include "platform/ui/wx_text.h"

namespace plenvo {

namespace {

// SaveImageFile's file dialog: the path chosen.
std::optional<std::string> ShowSaveAs(const orvo::prompt::Request& request) {
    wxFileDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, orvo::ui::ToWx(request.caption), "", "",
                        "JPEG files (*.jpg)|*.jpg|All files|*", wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return orvo::ui::FromWx(dialog.GetPath());
}

}  // namespace

void SupplyPlenvoForms() {
    orvo::prompt::SupplyForm(kPadModelFormName, ShowPadModelForm);
    orvo::prompt::SupplyForm(kLogViewerFormName, ShowLogViewerForm);
    orvo::prompt::SupplyForm(kSaveAsFormName, ShowSaveAs);
}

}  // namespace plenvo
