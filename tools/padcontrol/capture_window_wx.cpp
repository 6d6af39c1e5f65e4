// The capture window: a drawing area signed with the mouse, a reason,
// Accept and Cancel. It only collects input; the control decides the rest.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include "tools/padcontrol/capture_window.h"

namespace padcontrol {
namespace {

// InkArea pins its minimum and maximum size to these, so the sizer never stretches it and its
// client size stays fixed for scaling.
constexpr int kAreaWidth = 500;
constexpr int kAreaHeight = 150;

// A white area that keeps each press-drag-release as one stroke.
class InkArea : public wxPanel {
public:
    // Paint background style is set because OnPaint uses wxAutoBufferedPaintDC and clears the
    // whole area itself.
    explicit InkArea(wxWindow* parent)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(kAreaWidth, kAreaHeight), wxBORDER_SIMPLE) {
        SetMinSize(wxSize(kAreaWidth, kAreaHeight));
        SetMaxSize(wxSize(kAreaWidth, kAreaHeight));
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetCursor(wxCursor(wxCURSOR_PENCIL));
        Bind(wxEVT_PAINT, &InkArea::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, &InkArea::OnDown, this);
        Bind(wxEVT_MOTION, &InkArea::OnMove, this);
        Bind(wxEVT_LEFT_UP, &InkArea::OnUp, this);
        // Losing the mouse capture mid-drag ends the stroke, so later motion cannot extend it.
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { drawing_ = false; });
    }

    const Strokes& Ink() const { return strokes_; }
    void Clear() {
        strokes_.clear();
        Refresh();
    }

private:
    // Needs a stroke to exist; drawing_ is only set after OnDown has appended one.
    void Add(const wxPoint& at) {
        strokes_.back().push_back({at.x, at.y});
        Refresh();
    }
    // Each press opens a new stroke. Capturing the mouse keeps motion and release events arriving
    // while the pointer is outside the area.
    void OnDown(wxMouseEvent& event) {
        strokes_.emplace_back();
        drawing_ = true;
        if (!HasCapture()) CaptureMouse();
        Add(event.GetPosition());
    }
    void OnMove(wxMouseEvent& event) {
        if (drawing_ && event.LeftIsDown()) Add(event.GetPosition());
    }
    // A release with no press seen while drawing is ignored; otherwise the release point ends the
    // stroke.
    void OnUp(wxMouseEvent& event) {
        if (!drawing_) return;
        Add(event.GetPosition());
        drawing_ = false;
        if (HasCapture()) ReleaseMouse();
    }
    void OnPaint(wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(*wxBLACK, 2));
        for (const Stroke& stroke : strokes_) {
            // A one-point stroke, such as a click, has no segment to draw, so it is shown as a
            // point.
            if (stroke.size() == 1) dc.DrawPoint(stroke[0].x, stroke[0].y);
            for (size_t i = 1; i < stroke.size(); ++i) {
                dc.DrawLine(stroke[i - 1].x, stroke[i - 1].y, stroke[i].x, stroke[i].y);
            }
        }
    }

    Strokes strokes_;
    bool drawing_ = false;
};

class CaptureDialog : public wxDialog {
public:
    // The dialog is parented to the application's top window, and its title names the field when
    // one is given.
    explicit CaptureDialog(const std::string& fieldName)
        : wxDialog(wxTheApp->GetTopWindow(), wxID_ANY,
                   fieldName.empty() ? wxString("Signature") : wxString::FromUTF8("Signature - " + fieldName)) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // The field's name also inside the window: not every desktop shows titles.
        const wxString prompt = fieldName.empty()
                                    ? wxString("Sign in the box with the mouse:")
                                    : wxString::FromUTF8("Field \u201C" + fieldName + "\u201D: sign in the box with the mouse:");
        sizer->Add(new wxStaticText(this, wxID_ANY, prompt), 0, wxALL, 8);
        area_ = new InkArea(this);
        sizer->Add(area_, 0, wxLEFT | wxRIGHT, 8);
        auto* reasonRow = new wxBoxSizer(wxHORIZONTAL);
        reasonRow->Add(new wxStaticText(this, wxID_ANY, "Reason:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        reason_ = new wxTextCtrl(this, wxID_ANY);
        reasonRow->Add(reason_, 1, wxEXPAND);
        sizer->Add(reasonRow, 0, wxEXPAND | wxALL, 8);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        auto* clear = new wxButton(this, wxID_CLEAR, "Clear");
        auto* accept = new wxButton(this, wxID_OK, "Accept");
        buttons->Add(clear, 0, wxRIGHT, 6);
        buttons->AddStretchSpacer();
        buttons->Add(accept, 0, wxRIGHT, 6);
        buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
        sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
        // SetSizerAndFit sizes the dialog to the fixed area plus its rows. Accept is the default
        // button, so Enter accepts, and Escape maps to Cancel.
        SetSizerAndFit(sizer);
        accept->SetDefault();
        SetEscapeId(wxID_CANCEL);
        clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { area_->Clear(); });
        // A signature needs ink.
        accept->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(!area_->Ink().empty()); });
        // Focus starts in the reason field.
        reason_->SetFocus();
        CentreOnScreen();
    }

    // The area's client size travels with the strokes so ToPadUnits can scale from it.
    CaptureInput Input() const {
        CaptureInput input;
        input.strokes = area_->Ink();
        input.areaWidth = area_->GetClientSize().GetWidth();
        input.areaHeight = area_->GetClientSize().GetHeight();
        input.reason = reason_->GetValue().utf8_string();
        return input;
    }

private:
    InkArea* area_ = nullptr;
    wxTextCtrl* reason_ = nullptr;
};

class CaptureWindow : public CaptureView {
public:
    // The dialog lives on the stack for one modal run. Accept carries wxID_OK; any other way of
    // closing gives nothing. Input is read while the dialog still exists.
    std::optional<CaptureInput> Capture(const std::string& fieldName) override {
        CaptureDialog dialog(fieldName);
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        return dialog.Input();
    }
};

}  // namespace

std::unique_ptr<CaptureView> MakeCaptureWindow() {
    // Windows belong to the toolkit's thread; a call from another one cancels.
    if (!EnsureToolkit() || !wxIsMainThread()) return nullptr;
    return std::make_unique<CaptureWindow>();
}

}  // namespace padcontrol
