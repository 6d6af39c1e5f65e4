/*
 * Hosts a PlenvoCtrl in a wx panel and lends it a Host. Through the Host, the control asks for the
 * file dialog, the log viewer, the pad model dialog, repaints, event processing and resizes. The
 * host is installed in the constructor and removed in the destructor. The panel paints the
 * control's canvas when the picture is shown. It turns pixel mouse positions into twips for the
 * canvas events, and builds popup menus from MenuEntry trees before passing the chosen leaf back
 * to the control.
 */
#include "controls/formimage/ui/plenvo_window.h"

#include "controls/formimage/ui/pad_model_dialog.h"

#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/menu.h>

#include "controls/formimage/logic/twips.h"
#include "controls/formimage/ui/log_viewer.h"

namespace plenvo {

// Each 0xRRGGBB pixel is split into three RGB bytes, row by row, with no alpha.
wxImage ToWxImage(const Picture& picture) {
    // The image is not cleared here because every byte is written below.
    wxImage image(picture.Width(), picture.Height(), false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < picture.Height(); ++y) {
        const uint32_t* row = picture.Row(y);
        for (int x = 0; x < picture.Width(); ++x) {
            *rgb++ = static_cast<unsigned char>((row[x] >> 16) & 0xFF);
            *rgb++ = static_cast<unsigned char>((row[x] >> 8) & 0xFF);
            *rgb++ = static_cast<unsigned char>(row[x] & 0xFF);
        }
    }
    return image;
}

// The toolkit's file dialog and the log viewer; input boxes and the colour
// chooser go through the prompt seam as they do without a window (its wx presenter
// shows them), so scripts answer them and the prompt log records them.
class PlenvoWindow::Host : public ControlHost {
public:
    explicit Host(PlenvoWindow* window) : window_(window) {}

    // Cancel gives nullopt; otherwise the chosen path is returned as UTF-8.
    std::optional<std::string> ChooseSaveFile() override {
        wxFileDialog dialog(window_, "Save As", "", "", "JPEG files (*.jpg)|*.jpg", wxFD_SAVE);
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        return std::string(dialog.GetPath().utf8_str());
    }
    void ShowLogViewer(const std::string& text) override { ShowLogViewerModal(window_, text); }
    // Modal and owned by nobody.
    std::optional<std::string> PadModelDialog(const std::string& stored) override {
        return ShowPadModelDialog(nullptr, stored);
    }
    // Passing false repaints without erasing, because OnPaint clears the background itself.
    void Repaint() override { window_->Refresh(false); }
    void YieldToEvents() override { wxYield(); }
    void SizeChanged(int32_t width, int32_t height) override {
        // Twips become pixels, and the minimum size is set too so a sizer does not shrink the
        // window below the control.
        window_->SetSize(wxSize(width / kTwipsPerPixel, height / kTwipsPerPixel));
        window_->SetMinSize(wxSize(width / kTwipsPerPixel, height / kTwipsPerPixel));
    }

private:
    PlenvoWindow* window_;
};

PlenvoWindow::PlenvoWindow(wxWindow* parent, std::shared_ptr<PlenvoCtrl> control)
    : wxPanel(parent, wxID_ANY), control_(std::move(control)), host_(std::make_unique<Host>(this)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    control_->SetHost(host_.get());
    // The window takes the control's size at once, without waiting for the control to report it.
    host_->SizeChanged(control_->WidthTwips(), control_->HeightTwips());
    Bind(wxEVT_PAINT, &PlenvoWindow::OnPaint, this);
    Bind(wxEVT_MOTION, &PlenvoWindow::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &PlenvoWindow::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &PlenvoWindow::OnDoubleClick, this);
    Bind(wxEVT_RIGHT_DOWN, &PlenvoWindow::OnRightDown, this);
}

// The host is cleared so the control no longer calls into a destroyed window.
PlenvoWindow::~PlenvoWindow() { control_->SetHost(nullptr); }

wxBitmap PlenvoWindow::CanvasBitmap() const { return wxBitmap(ToWxImage(control_->Canvas().Image())); }

void PlenvoWindow::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const Children& children = control_->ChildState();
    // When the picture is hidden, only the white background is drawn.
    if (children.pictureVisible) {
        dc.DrawBitmap(CanvasBitmap(), 0, 0);
        if (children.canvasBorder) {
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(GetClientRect());
        }
    }
}

void PlenvoWindow::OnMotion(wxMouseEvent& event) {
    // Pixel positions are scaled to twips as doubles.
    control_->CanvasMouseMove(event.GetX() * double(kTwipsPerPixel), event.GetY() * double(kTwipsPerPixel));
}

void PlenvoWindow::OnLeftUp(wxMouseEvent& event) {
    // The position is updated before the release so the mouse-up acts at the release point.
    control_->CanvasMouseMove(event.GetX() * double(kTwipsPerPixel), event.GetY() * double(kTwipsPerPixel));
    control_->CanvasMouseUp();
    // The release of a double-click ends it; every other release is a click.
    if (!afterDoubleClick_) control_->CanvasClick();
    afterDoubleClick_ = false;
}

void PlenvoWindow::OnDoubleClick(wxMouseEvent&) {
    // OnLeftUp reads this flag to tell a double-click's release from a click.
    afterDoubleClick_ = true;
    control_->CanvasDoubleClick();
}

void PlenvoWindow::OnRightDown(wxMouseEvent&) {
    const Children& children = control_->ChildState();
    // The picture menu wins when the picture is both visible and enabled. With neither the picture
    // nor a signature surface showing, no menu opens.
    if (children.pictureVisible && children.pictureEnabled) ShowMenu(false);
    else if (children.signatureVisible || children.inkVisible) ShowMenu(true);
}

void PlenvoWindow::ShowMenu(bool signatureMenu) {
    const std::vector<MenuEntry> entries = signatureMenu ? control_->SignatureMenu() : control_->CanvasMenu();
    std::vector<const MenuEntry*> byId;
    std::function<wxMenu*(const std::vector<MenuEntry>&)> build = [&](const std::vector<MenuEntry>& list) {
        auto* menu = new wxMenu;
        for (const MenuEntry& entry : list) {
            if (entry.IsSeparator()) {
                menu->AppendSeparator();
            } else if (!entry.submenu.empty()) {
                menu->AppendSubMenu(build(entry.submenu), wxString::FromUTF8(entry.caption));
            } else {
                // Leaf ids count up from wxID_HIGHEST + 1 and map back to byId. For example, the
                // first leaf gets wxID_HIGHEST + 1, which is index 0.
                const int id = wxID_HIGHEST + 1 + static_cast<int>(byId.size());
                // The stored pointers point into entries, which outlives the popup.
                byId.push_back(&entry);
                wxString caption = wxString::FromUTF8(entry.caption);
                // Ampersands are doubled so they show literally rather than as mnemonics.
                caption.Replace("&", "&&");
                wxMenuItem* item = menu->AppendCheckItem(id, caption);
                item->Check(entry.checked);
            }
        }
        return menu;
    };
    std::unique_ptr<wxMenu> menu(build(entries));
    // A dismissed menu returns wxID_NONE.
    const int chosen = GetPopupMenuSelectionFromUser(*menu);
    const int index = chosen - wxID_HIGHEST - 1;
    // Ids outside the leaf range are ignored.
    if (chosen != wxID_NONE && index >= 0 && index < static_cast<int>(byId.size())) {
        control_->ChooseMenuEntry(*byId[index]);
        Refresh(false);
    }
}

}  // namespace plenvo
