/*
 * Runs the Adjust Image dialog over an ImageAdjModel: three slider and edit pairs, each in
 * -1000..1000, plus Preview, two scope check boxes and OK, Apply, Reset and Cancel. The edits hold
 * the values: moving a slider writes its edit, and each edit change reparses all three, moves the
 * sliders and passes the values to the model, whose applyEnabled and resetEnabled drive the
 * buttons. OnAdjust builds the model from the current page with a callback that applies values to
 * the view, then hands the outcome and scope to FinishAdjust.
 */
#include "scanner/ui/image_adj_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "platform/winapi/msgbox.h"
#include "scanner/core/image_adj_model.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/core/profile.h"
#include "scanner/core/view_model.h"

namespace imbrel {

namespace {

class CImageAdjDlg : public wxDialog {
public:
    CImageAdjDlg(wxWindow* parent, ImageAdjModel& model) : wxDialog(parent, 131, "Adjust Image"), model_(model) {
        preview_ = new wxCheckBox(this, 1003, "Preview");
        preview_->SetValue(model.preview);
        auto* grid = new wxFlexGridSizer(3, 6, 8);
        const char* names[3] = {"Brightness", "Contrast", "Sharpness"};
        // Ids pair up by index: edit 1013 with slider 1002, 1014 with 1005, and 1015 with 1006.
        const int editIds[3] = {1013, 1014, 1015}, sliderIds[3] = {1002, 1005, 1006};
        const int values[3] = {model.values.brightness, model.values.contrast, model.values.sharpness};
        for (int i = 0; i < 3; ++i) {
            grid->Add(new wxStaticText(this, wxID_ANY, names[i]), 0, wxALIGN_CENTER_VERTICAL);
            sliders_[i] = new wxSlider(this, sliderIds[i], values[i], -1000, 1000, wxDefaultPosition, wxSize(240, -1),
                                       wxSL_HORIZONTAL | wxSL_AUTOTICKS);
            // A tick every 100 over the 2000-wide range gives 21 marks; arrow keys step by 10.
            sliders_[i]->SetTickFreq(100);
            sliders_[i]->SetLineSize(10);
            sliders_[i]->SetPageSize(100);
            edits_[i] = new wxTextCtrl(this, editIds[i], std::to_string(values[i]));
            grid->Add(sliders_[i], 1, wxEXPAND);
            grid->Add(edits_[i]);
            sliders_[i]->Bind(wxEVT_SLIDER, [this, i](wxCommandEvent&) { OnSliderMoved(i); });
            // The page keys move by the page size; the toolkit's own handling
            // would snap to the next tick mark instead.
            sliders_[i]->Bind(wxEVT_KEY_DOWN, [this, i](wxKeyEvent& e) {
                const int key = e.GetKeyCode();
                // PageDown gives +1 page and PageUp gives -1. For example, at 950 PageDown gives
                // 1050, which is clamped to 1000.
                const int pages = key == WXK_PAGEDOWN || key == WXK_NUMPAD_PAGEDOWN ? 1
                                  : key == WXK_PAGEUP || key == WXK_NUMPAD_PAGEUP   ? -1
                                                                                    : 0;
                // Other keys, and page keys with any modifier, keep the toolkit's own handling.
                if (!pages || e.HasAnyModifiers()) {
                    e.Skip();
                    return;
                }
                wxSlider* slider = sliders_[i];
                slider->SetValue(
                    std::clamp(slider->GetValue() + pages * slider->GetPageSize(), slider->GetMin(), slider->GetMax()));
                // SetValue raises no slider event, so the edit is updated here directly.
                OnSliderMoved(i);
            });
            // Every text change runs OnEditChanged, including those written by OnSliderMoved and
            // Reset.
            edits_[i]->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEditChanged(); });
        }
        scanned_ = new wxCheckBox(this, 1020, "Apply to pages already scanned");
        future_ = new wxCheckBox(this, 1021, "Apply to pages scanned in the future");
        apply_ = new wxButton(this, 1004, "Apply");
        reset_ = new wxButton(this, 1023, "Reset");
        // Apply and Reset start disabled until ShowState takes their state from the model.
        apply_->Disable();
        reset_->Disable();
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(new wxButton(this, wxID_OK, "OK"));
        buttons->Add(apply_, 0, wxLEFT, 6);
        buttons->Add(reset_, 0, wxLEFT, 6);
        buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT, 6);
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(preview_, 0, wxALL, 8);
        top->Add(grid, 0, wxALL | wxEXPAND, 8);
        top->Add(scanned_, 0, wxLEFT | wxRIGHT, 8);
        top->Add(future_, 0, wxALL, 8);
        top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
        SetSizerAndFit(top);

        preview_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            model_.SetPreview(preview_->GetValue());
            ShowState();
        });
        apply_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            model_.Apply();
            ShowState();
        });
        reset_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // Reset only writes the opening values into the edits; each SetValue raises
            // wxEVT_TEXT, so the sliders and the model follow through OnEditChanged.
            const int opening[3] = {model_.opening.brightness, model_.opening.contrast, model_.opening.sharpness};
            for (int i = 0; i < 3; ++i) edits_[i]->SetValue(std::to_string(opening[i]));
        });
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // OK checks all three edits strictly. At the first one that does not parse, it warns,
            // focuses that edit and keeps the dialog open; the model's values change only when all
            // three pass.
            Adjustments checked;
            int* fields[3] = {&checked.brightness, &checked.contrast, &checked.sharpness};
            for (int i = 0; i < 3; ++i)
                if (!ParseAdjustment(edits_[i]->GetValue().ToStdString(), fields[i])) {
                    orvo::msgbox::Show("Imbrel", "Please enter an integer between -1000 and 1000.",
                                       orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Warning);
                    edits_[i]->SetFocus();
                    return;
                }
            model_.values = checked;
            EndModal(wxID_OK);
        }, wxID_OK);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // The model is told of the cancel before the modal loop ends.
            model_.Cancel();
            EndModal(wxID_CANCEL);
        }, wxID_CANCEL);
    }

    // The preview choice is saved whenever the dialog is destroyed, after OK or Cancel.
    ~CImageAdjDlg() override { WriteProfileInt("Adjustments", "Preview Adjustments", preview_->GetValue() ? 1 : 0); }

    bool ApplyToScanned() const { return scanned_->GetValue(); }
    bool ApplyToFuture() const { return future_->GetValue(); }

private:
    void OnSliderMoved(int i) {
        sliderSync_ = false;  // the edit must not move its slider back
        edits_[i]->SetValue(std::to_string(sliders_[i]->GetValue()));
        sliderSync_ = true;
    }
    void OnEditChanged() {
        // This starts from the model's values, so an edit that does not parse keeps its last good
        // value: "12a" leaves brightness unchanged, and its slider is set back to that value.
        Adjustments edited = model_.values;
        int* fields[3] = {&edited.brightness, &edited.contrast, &edited.sharpness};
        for (int i = 0; i < 3; ++i) {
            int v = 0;
            if (ParseAdjustment(edits_[i]->GetValue().ToStdString(), &v)) *fields[i] = v;
            if (sliderSync_) sliders_[i]->SetValue(*fields[i]);
        }
        model_.EditsChanged(edited);
        ShowState();
    }
    void ShowState() {
        apply_->Enable(model_.applyEnabled);
        reset_->Enable(model_.resetEnabled);
    }

    ImageAdjModel& model_;
    wxCheckBox* preview_;
    wxCheckBox* scanned_;
    wxCheckBox* future_;
    wxSlider* sliders_[3];
    wxTextCtrl* edits_[3];
    wxButton* apply_;
    wxButton* reset_;
    // False only while OnSliderMoved writes an edit.
    bool sliderSync_ = true;
};

}  // namespace

void OnAdjust(wxWindow* parent, CImbrelDoc& doc, CImbrelViewModel& view, const std::function<void()>& refresh) {
    CScannedBitmap* page = view.GetPage();
    // With no page shown, no dialog opens.
    if (!page) return;
    // The page's current settings are the opening values that Reset restores.
    Adjustments opening{page->brightness, page->contrast, page->sharpness};
    ImageAdjModel model(opening, GetProfileInt("Adjustments", "Preview Adjustments", 0) != 0,
                        [&](const Adjustments& a) {
                            view.ApplyAdjustments(a.brightness, a.contrast, a.sharpness);
                            refresh();
                        });
    bool ok, scanned, future;
    {
        // The dialog sits in its own scope so that its destructor, which saves the preview
        // setting, runs before FinishAdjust. The check boxes are read while it still exists.
        CImageAdjDlg dialog(parent, model);
        ok = dialog.ShowModal() == wxID_OK;
        scanned = dialog.ApplyToScanned();
        future = dialog.ApplyToFuture();
    }
    // ok tells FinishAdjust whether the values were confirmed with OK; the scope flags say where
    // they apply.
    FinishAdjust(doc, view, model.values, ok, scanned, future);
    refresh();
}

}  // namespace imbrel
