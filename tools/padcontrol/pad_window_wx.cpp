// The pad's LCD as a window, twice its size: the touch buttons the
// container added (drawn where their hot spots lie), the signing window
// while a capture runs, and the ink. A press on a button is a touch; a
// drag in the signing window is a stroke.
#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/thread.h>

#include "tools/padcontrol/capture_window.h"

namespace padcontrol {
namespace {

// Each LCD pixel is shown as 2 by 2 screen pixels.
constexpr int kScale = 2;

class LcdPanel : public wxPanel {
public:
    LcdPanel(wxWindow* parent, PadInput* pad)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(kLcdWidth * kScale, kLcdHeight * kScale)), pad_(pad) {
        // wxAutoBufferedPaintDC in OnPaint needs the paint background style.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetCursor(wxCursor(wxCURSOR_PENCIL));
        Bind(wxEVT_PAINT, &LcdPanel::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, &LcdPanel::OnDown, this);
        Bind(wxEVT_MOTION, &LcdPanel::OnMove, this);
        Bind(wxEVT_LEFT_UP, &LcdPanel::OnUp, this);
        // Losing the mouse drops the stroke in progress without handing it to the pad.
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { stroke_.reset(); });
    }

private:
    static Point Lcd(const wxPoint& at) { return {at.x / kScale, at.y / kScale}; }
    // Hot spots are half-open rectangles: x from spot.x up to but not including spot.x + width.
    bool OnButton(Point at) const {
        for (const auto& [key, spot] : pad_->HotSpots()) {
            if (at.x >= spot.x && at.x < spot.x + spot.width && at.y >= spot.y && at.y < spot.y + spot.height) {
                return true;
            }
        }
        return false;
    }
    // A press on a button is only a touch and starts no stroke; elsewhere a stroke starts and the
    // mouse is captured so the release is seen even outside the panel.
    void OnDown(wxMouseEvent& event) {
        const Point at = Lcd(event.GetPosition());
        if (OnButton(at)) {
            pad_->Touch(at.x, at.y);
            return;
        }
        stroke_ = Stroke{at};
        if (!HasCapture()) CaptureMouse();
        Refresh();
    }
    void OnMove(wxMouseEvent& event) {
        // Moves count only while a stroke exists and the left button is held.
        if (!stroke_ || !event.LeftIsDown()) return;
        stroke_->push_back(Lcd(event.GetPosition()));
        Refresh();
    }
    void OnUp(wxMouseEvent& event) {
        if (HasCapture()) ReleaseMouse();
        if (!stroke_) return;
        stroke_->push_back(Lcd(event.GetPosition()));
        // Copied before the reset so the pad receives the finished stroke, which includes the
        // release point.
        const Stroke done = *stroke_;
        stroke_.reset();
        pad_->AddLcdStroke(done);  // kept only while capturing
        Refresh();
    }
    // Painted in order: LCD background picture, buttons, signing line, ink, so the ink lies on
    // top.
    void OnPaint(wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(wxColour(200, 214, 190)));  // the LCD's green-grey
        dc.Clear();
        dc.SetUserScale(kScale, kScale);
        dc.SetFont(wxFont(wxFontInfo(6).Bold()));
        if (pad_->LcdBackground()) DrawBackground(dc);
        for (const auto& [key, spot] : pad_->HotSpots()) {
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(spot.x, spot.y, spot.width, spot.height);
            // 'A' and 'C' get full labels; any other key shows its own character.
            const wxString label = key == 'A' ? "ACCEPT" : key == 'C' ? "CANCEL" : wxString(wxUniChar(key));
            const wxSize extent = dc.GetTextExtent(label);
            dc.DrawText(label, spot.x + (spot.width - extent.x) / 2, spot.y + (spot.height - extent.y) / 2);
        }
        const SigWindow window = pad_->SignatureWindow();
        // The host's background picture carries its own signing line.
        if (pad_->Capturing() && !pad_->LcdBackground()) {
            dc.SetPen(wxPen(wxColour(90, 90, 90), 1, wxPENSTYLE_DOT));
            // Three quarters down the window: the default height 128 puts the line at y = 96.
            const int line = window.y + window.height * 3 / 4;
            dc.DrawLine(window.x + 4, line, window.x + window.width - 4, line);
            dc.DrawText("X", window.x + 4, line - dc.GetTextExtent("X").y);
        }
        dc.SetPen(wxPen(*wxBLACK, 1));
        // The stroke still being drawn is appended to a copy, so it shows before the pad has it.
        Strokes ink = pad_->LcdInk();
        if (stroke_) ink.push_back(*stroke_);
        for (const Stroke& stroke : ink) {
            // A one-point stroke has no segment, so it is drawn as a point.
            if (stroke.size() == 1) dc.DrawPoint(stroke[0].x, stroke[0].y);
            for (size_t i = 1; i < stroke.size(); ++i) {
                dc.DrawLine(stroke[i - 1].x, stroke[i - 1].y, stroke[i].x, stroke[i].y);
            }
        }
    }

    // The host's LCD background: ACCEPT at the top left, CANCEL at the top
    // right, and the signing line marked X between two rules.
    void DrawBackground(wxDC& dc) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        const struct {
            int x;
            const char* label;
        } buttons[] = {{5, "ACCEPT"}, {135, "CANCEL"}};
        for (const auto& button : buttons) {
            dc.DrawRoundedRectangle(button.x, 10, 80, 30, 4);
            const wxSize extent = dc.GetTextExtent(button.label);
            dc.DrawText(button.label, button.x + (80 - extent.x) / 2, 10 + (30 - extent.y) / 2);
        }
        dc.DrawLine(0, 47, kLcdWidth, 47);
        dc.DrawLine(0, 110, kLcdWidth, 110);
        dc.DrawLine(20, 98, kLcdWidth - 20, 98);
        dc.DrawText("X", 8, 98 - dc.GetTextExtent("X").y);
    }

    PadInput* pad_;
    std::optional<Stroke> stroke_;
};

class PadWindow : public PadSurface {
public:
    explicit PadWindow(PadInput* pad) {
        // A captioned tool frame that stays on top; its client area is sized to the panel, 480 by
        // 256.
        frame_ = new wxFrame(nullptr, wxID_ANY, "Signature pad", wxDefaultPosition, wxDefaultSize,
                             wxCAPTION | wxFRAME_TOOL_WINDOW | wxSTAY_ON_TOP);
        panel_ = new LcdPanel(frame_, pad);
        frame_->SetClientSize(panel_->GetSize());
        frame_->Show();
    }
    ~PadWindow() override {
        // Destroy lets wxWidgets delete the frame and its panel once pending events are handled.
        if (frame_) frame_->Destroy();
    }
    void Refresh() override { panel_->Refresh(); }

private:
    wxFrame* frame_ = nullptr;
    LcdPanel* panel_ = nullptr;
};

}  // namespace

std::unique_ptr<PadSurface> MakePadWindow(PadInput* pad) {
    // Returns nothing when EnsureToolkit fails or off the main thread; the pad then runs without a
    // surface.
    if (!EnsureToolkit() || !wxIsMainThread()) return nullptr;
    return std::make_unique<PadWindow>(pad);
}

}  // namespace padcontrol
