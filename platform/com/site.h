// The container's side of a placed control, as the control sees it: the
// window it lives in, its place, the ambient properties of its container,
// the extender object the page scripts (Name, Left, Top, Width, Height,
// Visible, Enabled, Tag), and the requests a control makes of its container
// (repaint, a new size, the focus, a popup menu, "this property changed").
//
// SiteBase keeps what every site keeps; a toolkit site (platform/com/wx)
// or the recording site (headless) adds the window. A container:
//
//   RecordingSite site;                  // or WxControlSite(parentWindow)
//   site.SetAmbient(kAmbientUserMode, Variant::Bool(true));
//   site.Attach(control, Rect{0, 0, 320, 200});
//   site.Mouse(MouseEvent{...}); site.Key(KeyEvent{...}); site.Paint(canvas);
//   site.Detach();
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/canvas.h"
#include "platform/com/dispatch.h"

namespace orvo::com {

class Control;

// Ambient properties by their standard ids.
constexpr DispId kAmbientBackColor = -701;    // I4 colour
constexpr DispId kAmbientDisplayName = -702;  // BSTR: the control's name on its page
constexpr DispId kAmbientFont = -703;         // Dispatch: a FontObject
constexpr DispId kAmbientForeColor = -704;    // I4 colour
constexpr DispId kAmbientLocaleId = -705;     // I4
constexpr DispId kAmbientMessageReflect = -706;
constexpr DispId kAmbientScaleUnits = -707;   // BSTR
constexpr DispId kAmbientTextAlign = -708;    // I2
constexpr DispId kAmbientUserMode = -709;     // Bool: True on a page, False in a design tool
constexpr DispId kAmbientUIDead = -710;       // Bool: True while the container takes no input
constexpr DispId kAmbientShowGrabHandles = -711;
constexpr DispId kAmbientShowHatching = -712;
constexpr DispId kAmbientDisplayAsDefault = -713;
constexpr DispId kAmbientSupportsMnemonics = -714;
constexpr DispId kAmbientAutoClip = -715;
constexpr DispId kAmbientAppearance = -716;   // I2: 0 flat, 1 3-D

// Extender properties by their standard ids.
constexpr DispId kExtenderName = static_cast<DispId>(0x80010000);
constexpr DispId kExtenderVisible = static_cast<DispId>(0x80010007);
constexpr DispId kExtenderLeft = static_cast<DispId>(0x80010100);
constexpr DispId kExtenderTop = static_cast<DispId>(0x80010101);
constexpr DispId kExtenderWidth = static_cast<DispId>(0x80010102);
constexpr DispId kExtenderHeight = static_cast<DispId>(0x80010103);
constexpr DispId kExtenderEnabled = -514;
constexpr DispId kExtenderTag = static_cast<DispId>(0x80010105);

// Buttons and shift keys as the controls' callers number them.
enum MouseButton : int { kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4 };
enum ShiftState : int { kShiftKey = 1, kCtrlKey = 2, kAltKey = 4 };

// Leave: the pointer left the control's window (`at` where it was last seen
// or went); no button goes with it.
struct MouseEvent {
    enum class Kind { Down, Up, Move, DoubleClick, Wheel, Leave };
    Kind kind = Kind::Move;
    int button = 0;  // MouseButton of the press or release; held buttons on a move
    int shift = 0;   // ShiftState
    Point at;        // pixels from the control's top left
    int wheel = 0;   // wheel steps, away from the user positive
};

// Key codes are the platform's virtual-key numbers: letters and digits are
// their upper-case characters, then kKey* below.
enum KeyCode : int {
    kKeyBack = 8, kKeyTab = 9, kKeyReturn = 13, kKeyShift = 16, kKeyControl = 17, kKeyMenu = 18,
    kKeyEscape = 27, kKeySpace = 32, kKeyPageUp = 33, kKeyPageDown = 34, kKeyEnd = 35, kKeyHome = 36,
    kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kKeyInsert = 45, kKeyDelete = 46,
    kKeyF1 = 112,  // F2 to F12 follow
};

struct KeyEvent {
    enum class Kind { Down, Up, Char };
    Kind kind = Kind::Down;
    int keyCode = 0;         // Down and Up
    uint32_t character = 0;  // Char: the Unicode character typed
    int shift = 0;
};

// A popup menu entry. Caption "-" is a separator; an entry with a submenu
// opens it; `command` (not 0) is what PopupMenu answers when it is chosen.
// Only a checkable entry (or a checked one) shows a check box.
struct MenuItem {
    MenuItem() = default;
    MenuItem(std::string caption_, int command_ = 0, bool checked_ = false, bool enabled_ = true,
             std::vector<MenuItem> submenu_ = {})
        : caption(std::move(caption_)), command(command_), checked(checked_), enabled(enabled_),
          submenu(std::move(submenu_)) {}

    std::string caption;
    int command = 0;
    bool checked = false;
    bool enabled = true;
    std::vector<MenuItem> submenu;
    bool checkable = false;

    bool IsSeparator() const { return caption == "-"; }
};

// The command of the entry at a path of captions ("Shape/Circle"); 0 when
// there is none or it is a submenu, separator or disabled entry.
int FindMenuCommand(const std::vector<MenuItem>& menu, const std::string& path);

class ControlSite {
public:
    virtual ~ControlSite();

    // kMemberNotFound for an ambient property the container does not have.
    virtual HResult GetAmbient(DispId id, Variant* value) const = 0;
    // The extender object the page sees the control through.
    virtual DispatchObject& Extender() = 0;
    // The toolkit window the control is placed in (wxWindow* with the wx
    // site; a control may create child windows in it). Null headless.
    virtual void* Window() = 0;
    // Position within the container's window and size, in pixels.
    virtual Rect Bounds() const = 0;

    // Requests of the control.
    virtual void Invalidate(const Rect* area) = 0;  // null: all of it
    virtual bool RequestSize(int width, int height) = 0;
    virtual bool RequestFocus() = 0;
    // The chosen entry's command; 0 when the menu was dismissed.
    virtual int PopupMenu(const std::vector<MenuItem>& menu, Point at) = 0;
    // Property-change notification (`name` as the control's table has it).
    virtual void PropertyChanged(DispId id, const std::string& name) = 0;
};

// What every site keeps: the control, its ambient properties and its
// extender state. Subclasses show it (ApplyBounds and friends) and answer
// the control's requests that need a window.
class SiteBase : public ControlSite {
public:
    SiteBase();
    ~SiteBase() override;

    // Places the control: hands it this site, then its bounds. The site
    // keeps the control alive until Detach (or its own end).
    void Attach(std::shared_ptr<Control> control, const Rect& bounds);
    void Detach();

    // Ambient properties: user mode True, UI dead False, white back colour,
    // black fore colour, locale 0x409, display name "", scale units
    // "pixel", appearance 1, message reflect, auto clip and show hatching
    // False. A change tells the attached control.
    void SetAmbient(DispId id, Variant value);
    HResult GetAmbient(DispId id, Variant* value) const override;

    DispatchObject& Extender() override;
    Rect Bounds() const override { return bounds_; }
    bool Visible() const { return visible_; }
    bool Enabled() const { return enabled_; }
    const std::string& Name() const { return name_; }

    // The container moves, shows or enables the control (the extender does the same).
    void SetBounds(const Rect& bounds);
    void SetVisible(bool visible);
    void SetEnabled(bool enabled);

    // Input from the container, delivered to the control unless it is
    // disabled, hidden, or the container's UI is dead. True when the
    // control took it.
    bool TakesInput() const;
    bool Mouse(const MouseEvent& event);
    bool Key(const KeyEvent& event);
    void Focus(bool gained);
    // The control draws itself on `canvas`, at (0, 0) to its size.
    void Paint(Canvas& canvas);

    bool RequestSize(int width, int height) override;
    void PropertyChanged(DispId id, const std::string& name) override;

    // Called on every property-change notification (containers, tests).
    std::function<void(DispId id, const std::string& name)> onPropertyChanged;

protected:
    // The toolkit's side of a change the site already recorded.
    virtual void ApplyBounds() {}
    virtual void ApplyVisible() {}
    virtual void ApplyEnabled() {}

private:
    class ExtenderObject;
    std::shared_ptr<Control> control_;
    std::map<DispId, Variant> ambient_;
    std::shared_ptr<ExtenderObject> extender_;
    Rect bounds_;
    bool visible_ = true;
    bool enabled_ = true;
    bool focused_ = false;
    std::string name_;
    std::string tag_;
};

// A site without a window: every request is recorded as a line ("invalidate
// all", "invalidate L T R B", "size W H", "focus", "menu Caption|Caption/Sub
// [x]|..." then "menu choice N", "changed NAME"), and popup menus take the
// queued answers (a command or a caption path), else count as dismissed.
class RecordingSite : public SiteBase {
public:
    void* Window() override { return nullptr; }
    void Invalidate(const Rect* area) override;
    bool RequestFocus() override;
    int PopupMenu(const std::vector<MenuItem>& menu, Point at) override;
    bool RequestSize(int width, int height) override;
    void PropertyChanged(DispId id, const std::string& name) override;

    void QueueMenuChoice(std::string pathOrCommand) { menuChoices_.push_back(std::move(pathOrCommand)); }
    const std::vector<std::string>& Lines() const { return lines_; }
    void ClearLines() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    std::vector<std::string> menuChoices_;
};

// The menu as one line: captions joined by "|", submenus in braces,
// checked entries marked "[x]", disabled ones "[-]".
std::string DescribeMenu(const std::vector<MenuItem>& menu);
// A queued answer (a command number or a caption path) for `menu`; 0 when
// it names nothing there.
int ResolveMenuChoice(const std::vector<MenuItem>& menu, const std::string& pathOrCommand);

}  // namespace orvo::com
