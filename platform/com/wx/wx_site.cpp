/*
 * Hosts a control in a wxPanel child window. SiteWindow paints by clearing to the ambient back
 * colour and handing a WxCanvas to the site's Paint. It also turns the toolkit's mouse, key,
 * character and focus events into MouseEvent and KeyEvent values for the site's Mouse, Key and
 * Focus. Site and window hold raw pointers to each other, and whichever ends first cuts the link:
 * the site through Orphan and Destroy, the window through its destructor nulling window_. That is
 * why the site methods check window_ and the handlers check site_. Popup menu entries get command
 * ids offset past wxID_HIGHEST, which are mapped back to the items' commands.
 */
#include "platform/com/wx/wx_site.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "platform/com/control.h"
#include "platform/com/wx/wx_canvas.h"

namespace orvo::com {

namespace {

// Packs the modifier keys into the layer's shift-state bits.
int ShiftOf(const wxKeyboardState& state) {
    return (state.ShiftDown() ? kShiftKey : 0) | (state.ControlDown() ? kCtrlKey : 0) |
           (state.AltDown() ? kAltKey : 0);
}

// A button event names its own button. Other events, such as motion and wheel, report every button
// held as a bit mask.
int ButtonOf(const wxMouseEvent& event) {
    switch (event.GetButton()) {
        case wxMOUSE_BTN_LEFT: return kButtonLeft;
        case wxMOUSE_BTN_RIGHT: return kButtonRight;
        case wxMOUSE_BTN_MIDDLE: return kButtonMiddle;
        default: break;
    }
    return (event.LeftIsDown() ? kButtonLeft : 0) | (event.RightIsDown() ? kButtonRight : 0) |
           (event.MiddleIsDown() ? kButtonMiddle : 0);
}

// Reads an ambient property as I4. A failed read, or a value that ChangeType cannot make into an
// I4, gives the fallback.
Colour AmbientColour(const SiteBase& site, DispId id, Colour fallback) {
    Variant value;
    if (Failed(site.GetAmbient(id, &value))) return fallback;
    Variant asI4;
    if (Failed(ChangeType(value, VarType::I4, &asI4))) return fallback;
    return static_cast<Colour>(asI4.i4());
}

}  // namespace

int KeyCodeFromWx(int code) {
    // Letters and digits keep their ASCII codes, and lowercase is raised to uppercase: 'a' gives
    // 'A' (65).
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return code;
    if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
    // Function keys keep their order, so WXK_F3 gives kKeyF1 + 2.
    if (code >= WXK_F1 && code <= WXK_F12) return kKeyF1 + (code - WXK_F1);
    switch (code) {
        case WXK_BACK: return kKeyBack;
        case WXK_TAB: return kKeyTab;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: return kKeyReturn;
        case WXK_ESCAPE: return kKeyEscape;
        case WXK_SPACE: return kKeySpace;
        case WXK_DELETE: return kKeyDelete;
        case WXK_INSERT: return kKeyInsert;
        case WXK_SHIFT: return kKeyShift;
        case WXK_CONTROL: return kKeyControl;
        case WXK_ALT: return kKeyMenu;
        case WXK_PAGEUP: return kKeyPageUp;
        case WXK_PAGEDOWN: return kKeyPageDown;
        case WXK_END: return kKeyEnd;
        case WXK_HOME: return kKeyHome;
        case WXK_LEFT: return kKeyLeft;
        case WXK_UP: return kKeyUp;
        case WXK_RIGHT: return kKeyRight;
        case WXK_DOWN: return kKeyDown;
        default: break;
    }
    // Any other key gives 0, and OnKey then passes the event on without handing it to the control.
    return 0;
}

class WxControlSite::SiteWindow : public wxPanel {
public:
    SiteWindow(wxWindow* parent, WxControlSite* site)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE), site_(site) {
        // wxBG_STYLE_PAINT turns off background erasing, because PaintOn clears the whole area
        // itself. wxAutoBufferedPaintDC also requires this style.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &SiteWindow::OnPaint, this);
        for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                                 wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MOTION,
                                 wxEVT_MOUSEWHEEL, wxEVT_LEAVE_WINDOW}) {
            Bind(type, &SiteWindow::OnMouse, this);
        }
        Bind(wxEVT_KEY_DOWN, &SiteWindow::OnKey, this);
        Bind(wxEVT_KEY_UP, &SiteWindow::OnKey, this);
        Bind(wxEVT_CHAR, &SiteWindow::OnChar, this);
        // Focus events are skipped on, so the toolkit's own focus handling still runs.
        Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
            if (site_) site_->Focus(true);
            event.Skip();
        });
        Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
            if (site_) site_->Focus(false);
            event.Skip();
        });
    }
    ~SiteWindow() override {
        // If the parent destroys the window first, the site is left with a null window_, which its
        // methods check before use.
        if (site_) site_->window_ = nullptr;
    }
    // The site's destructor calls this, so the window, deleted later by the toolkit, neither calls
    // into the ended site nor writes to it.
    void Orphan() { site_ = nullptr; }

    void PaintOn(wxDC& dc) {
        // The area is cleared to the ambient back colour before the control draws; white is used
        // when the ambient cannot be read as a colour.
        dc.SetBackground(wxBrush(ToWxColour(AmbientColour(*site_, kAmbientBackColor, Rgb(255, 255, 255)))));
        dc.Clear();
        WxCanvas canvas(dc);
        site_->Paint(canvas);
    }

private:
    void OnPaint(wxPaintEvent&) {
        // The paint DC is created even without a site, because a paint handler must create one for
        // the damaged region to be validated.
        wxAutoBufferedPaintDC dc(this);
        if (site_) PaintOn(dc);
    }

    void OnMouse(wxMouseEvent& event) {
        if (!site_) return;
        MouseEvent ours;
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_MOTION) {
            ours.kind = MouseEvent::Kind::Move;
        } else if (type == wxEVT_LEAVE_WINDOW) {
            ours.kind = MouseEvent::Kind::Leave;
        } else if (type == wxEVT_MOUSEWHEEL) {
            ours.kind = MouseEvent::Kind::Wheel;
            // Rotation is counted in whole notches: a rotation of 240 with a delta of 120 gives 2,
            // and a zero delta gives 0.
            ours.wheel = event.GetWheelDelta() ? event.GetWheelRotation() / event.GetWheelDelta() : 0;
        } else if (event.ButtonDClick()) {
            ours.kind = MouseEvent::Kind::DoubleClick;
        } else if (event.ButtonDown()) {
            ours.kind = MouseEvent::Kind::Down;
            // A press gives the control the focus, as a click on any window does.
            if (site_->TakesInput() && FindFocus() != this) SetFocus();
        } else {
            ours.kind = MouseEvent::Kind::Up;
        }
        // A leave event reports no button.
        ours.button = ours.kind == MouseEvent::Kind::Leave ? 0 : ButtonOf(event);
        ours.shift = ShiftOf(event);
        ours.at = Point{event.GetX(), event.GetY()};
        // Events the control does not take are skipped on to the toolkit.
        if (!site_->Mouse(ours)) event.Skip();
    }

    void OnKey(wxKeyEvent& event) {
        if (!site_) return;
        KeyEvent ours;
        ours.kind = event.GetEventType() == wxEVT_KEY_DOWN ? KeyEvent::Kind::Down : KeyEvent::Kind::Up;
        // Keys with no mapping give 0 and are never handed to the control.
        ours.keyCode = KeyCodeFromWx(event.GetKeyCode());
        ours.shift = ShiftOf(event);
        // Untaken key-downs go on to become characters.
        if (ours.keyCode == 0 || !site_->Key(ours)) event.Skip();
    }

    void OnChar(wxKeyEvent& event) {
        if (!site_) return;
        KeyEvent ours;
        ours.kind = KeyEvent::Kind::Char;
        ours.character = static_cast<uint32_t>(event.GetUnicodeKey());
        // A key with no Unicode value (WXK_NONE) falls back to the toolkit's key code.
        if (ours.character == WXK_NONE) ours.character = static_cast<uint32_t>(event.GetKeyCode());
        ours.shift = ShiftOf(event);
        if (!site_->Key(ours)) event.Skip();
    }

    WxControlSite* site_;
};

// The window exists from construction, at the toolkit's default size until ApplyBounds sets the
// control's bounds.
WxControlSite::WxControlSite(wxWindow* parent) : window_(new SiteWindow(parent, this)) {}

WxControlSite::~WxControlSite() {
    // Detach runs while the window still exists. Orphan then stops the window from touching this
    // site, and Destroy leaves the actual deletion to the toolkit.
    Detach();
    if (window_) {
        window_->Orphan();
        window_->Destroy();
    }
}

wxWindow* WxControlSite::GetWindow() const { return window_; }

void WxControlSite::Invalidate(const Rect* area) {
    if (!window_) return;
    if (area) {
        // The false argument repaints the area without erasing, which matches the paint-only
        // background style.
        window_->RefreshRect(wxRect(area->left, area->top, area->Width(), area->Height()), false);
    } else {
        window_->Refresh(false);
    }
}

bool WxControlSite::RequestFocus() {
    if (!window_ || !TakesInput()) return false;
    window_->SetFocus();
    Focus(true);  // the toolkit's focus event may come later, or not at all without a window manager
    return true;
}

int WxControlSite::PopupMenu(const std::vector<MenuItem>& menu, Point at) {
    // When menuChooser is set it answers instead of the screen, so a scripted run never blocks on
    // a menu.
    if (menuChooser) return menuChooser(menu, at);
    return ShowPopupMenu(menu, at);
}

wxMenu* BuildWxMenu(const std::vector<MenuItem>& menu, std::vector<int>* commands) {
    auto* built = new wxMenu;
    for (const MenuItem& item : menu) {
        wxString caption = wxString::FromUTF8(item.caption);
        // Each '&' is doubled so a literal ampersand shows, because the toolkit reads '&' as a
        // mnemonic marker.
        caption.Replace("&", "&&");
        if (item.IsSeparator()) {
            built->AppendSeparator();
        } else if (!item.submenu.empty()) {
            built->AppendSubMenu(BuildWxMenu(item.submenu, commands), caption)->Enable(item.enabled);
        } else {
            // Ids keep counting up through submenus, because commands is shared: the third command
            // entry anywhere in the tree gets wxID_HIGHEST + 3.
            const int id = wxID_HIGHEST + 1 + static_cast<int>(commands->size());
            commands->push_back(item.command);
            // A plain command shows no empty check box.
            wxMenuItem* added = item.checkable || item.checked ? built->AppendCheckItem(id, caption)
                                                               : built->Append(id, caption);
            if (added->IsCheckable()) added->Check(item.checked);
            added->Enable(item.enabled);
        }
    }
    return built;
}

int WxControlSite::ShowPopupMenu(const std::vector<MenuItem>& menu, Point at) {
    if (!window_) return 0;
    std::vector<int> commands;
    std::unique_ptr<wxMenu> shown(BuildWxMenu(menu, &commands));
    const int id = window_->GetPopupMenuSelectionFromUser(*shown, wxPoint(at.x, at.y));
    // Dismissing the menu returns wxID_NONE (-1), which gives a negative index and so 0; any id
    // outside the table also gives 0.
    const int index = id - wxID_HIGHEST - 1;
    return index >= 0 && index < static_cast<int>(commands.size()) ? commands[index] : 0;
}

wxBitmap WxControlSite::Snapshot() {
    const Rect bounds = Bounds();
    // A size of zero or below becomes 1, so the bitmap is still valid; it uses 24 bits per pixel.
    wxBitmap bitmap(bounds.Width() > 0 ? bounds.Width() : 1, bounds.Height() > 0 ? bounds.Height() : 1, 24);
    if (!window_) return bitmap;
    wxMemoryDC dc(bitmap);
    window_->PaintOn(dc);
    // Deselecting the bitmap from the DC finishes the drawing before the bitmap is returned.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void WxControlSite::ApplyBounds() {
    if (!window_) return;
    const Rect bounds = Bounds();
    window_->SetSize(bounds.left, bounds.top, bounds.Width(), bounds.Height());
    // Refresh(false) repaints the whole window at its new size without erasing.
    window_->Refresh(false);
}

void WxControlSite::ApplyVisible() {
    if (window_) window_->Show(Visible());
}

void WxControlSite::ApplyEnabled() {
    if (window_) window_->Enable(Enabled());
}

}  // namespace orvo::com
