// CPagePropDlg: the Page Properties dialog, a thin window over PagePropModel.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "scanner/core/page_prop_model.h"

class wxCheckBox;
class wxChoice;
class wxListBox;
class wxRadioButton;
class wxSpinButton;
class wxStaticText;
class wxTextCtrl;

namespace imbrel {

class CPagePropDlg : public wxDialog {
public:
    CPagePropDlg(wxWindow* parent, PagePropModel& model, const std::vector<std::string>& sources, int enumResult);

private:
    void OnSizeChange();
    void OnDuplex();
    void OnOk(wxCommandEvent& event);
    int CheckedColour() const;

    PagePropModel& model_;
    std::vector<std::string> sources_;
    wxTextCtrl* pageNumber_;
    wxSpinButton* spin_;  // the arrows beside the page number's one box
    wxChoice* resolution_;
    wxRadioButton* colour_[3];
    wxListBox* size_;
    wxChoice* source_;
    wxCheckBox* feeder_;
    wxCheckBox* driverUi_;
    wxCheckBox* duplex_;
    wxCheckBox* onePass_;
    wxCheckBox* twoPass_;
    wxStaticText* sizeLabel_;
};

}  // namespace imbrel
