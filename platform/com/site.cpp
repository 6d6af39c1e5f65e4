/*
 * Resolves and renders popup menus by caption path or command number, and implements the state
 * every site shares. SiteBase holds the placed control, its ambient properties, and its place,
 * visibility and enabled state. Each change goes first to the toolkit hooks and then to the
 * control. The extender object reads and writes that state for the page and goes inert once the
 * site is destroyed. RecordingSite answers the control's requests without a window, logging each
 * one and replaying queued menu answers.
 */
#include "platform/com/site.h"

#include <cstdlib>

#include "platform/com/control.h"
#include "platform/com/std_objects.h"

namespace orvo::com {

namespace {

// Matches one caption per level, splitting at the first slash: "Shape/Circle" finds the first
// non-separator "Shape" and looks for "Circle" in its submenu. Only the first matching caption is
// followed, so a later duplicate is never reached.
const MenuItem* FindMenuItem(const std::vector<MenuItem>& menu, const std::string& path) {
    size_t slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (const MenuItem& item : menu) {
        if (item.IsSeparator() || item.caption != head) continue;
        if (slash == std::string::npos) return &item;
        return FindMenuItem(item.submenu, path.substr(slash + 1));
    }
    return nullptr;
}

// Searches depth first in menu order. An entry with a submenu is searched but never matched
// itself, so the first leaf carrying the command wins.
const MenuItem* FindByCommand(const std::vector<MenuItem>& menu, int command) {
    for (const MenuItem& item : menu) {
        if (!item.submenu.empty()) {
            if (const MenuItem* found = FindByCommand(item.submenu, command)) return found;
        } else if (!item.IsSeparator() && item.command == command) {
            return &item;
        }
    }
    return nullptr;
}

bool Chooseable(const MenuItem* item) {
    // Command 0 is the answer for a dismissed menu, so an entry without a command can never be a
    // choice.
    return item && item->command != 0 && item->enabled && item->submenu.empty() && !item->IsSeparator();
}

std::string RectText(const Rect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

}  // namespace

int FindMenuCommand(const std::vector<MenuItem>& menu, const std::string& path) {
    const MenuItem* item = FindMenuItem(menu, path);
    return Chooseable(item) ? item->command : 0;
}

int ResolveMenuChoice(const std::vector<MenuItem>& menu, const std::string& pathOrCommand) {
    char* end = nullptr;
    long command = std::strtol(pathOrCommand.c_str(), &end, 10);
    // The answer counts as a command only when the whole string parses as a decimal number: "12"
    // looks up command 12, while "12a" or a caption goes to the path lookup. The empty check keeps
    // "" from parsing as command 0.
    if (!pathOrCommand.empty() && *end == '\0') {
        const MenuItem* item = FindByCommand(menu, static_cast<int>(command));
        return Chooseable(item) ? item->command : 0;
    }
    return FindMenuCommand(menu, pathOrCommand);
}

std::string DescribeMenu(const std::vector<MenuItem>& menu) {
    std::string text;
    for (const MenuItem& item : menu) {
        if (!text.empty()) text += "|";
        text += item.caption;
        if (item.checked) text += " [x]";
        if (!item.enabled) text += " [-]";
        // Nested menus recurse inside braces. For example, a disabled "Copy" and a "Shape" submenu
        // with a checked "Circle" read "Copy [-]|Shape{Circle [x]}".
        if (!item.submenu.empty()) text += "{" + DescribeMenu(item.submenu) + "}";
    }
    return text;
}

ControlSite::~ControlSite() = default;

// The page's view of the placed control: its name, place, visibility and
// state, each written through to the site.
class SiteBase::ExtenderObject : public DispatchObject {
public:
    // Left and Top move the control and keep its size: setting Left to 10 on {0, 0, 320, 200}
    // gives {10, 0, 330, 200}. Width and Height move only the right or bottom edge.
    explicit ExtenderObject(SiteBase* site) : site_(site) {
        AddInt(kExtenderLeft, "Left", [](const Rect& r) { return r.left; }, [](Rect& r, int v) {
            r.right += v - r.left;
            r.left = v;
        });
        AddInt(kExtenderTop, "Top", [](const Rect& r) { return r.top; }, [](Rect& r, int v) {
            r.bottom += v - r.top;
            r.top = v;
        });
        AddInt(kExtenderWidth, "Width", [](const Rect& r) { return r.Width(); }, [](Rect& r, int v) { r.right = r.left + v; });
        AddInt(kExtenderHeight, "Height", [](const Rect& r) { return r.Height(); }, [](Rect& r, int v) { r.bottom = r.top + v; });
        AddBool(kExtenderVisible, "Visible", [this] { return site_->visible_; }, [this](bool v) { site_->SetVisible(v); });
        AddBool(kExtenderEnabled, "Enabled", [this] { return site_->enabled_; }, [this](bool v) { site_->SetEnabled(v); });
        AddText(kExtenderName, "Name", &site_->name_);
        AddText(kExtenderTag, "Tag", &site_->tag_);
    }
    // The extender is shared, so a page may hold it past the site. Once orphaned, every get and
    // put returns kFail instead of touching the site.
    void Orphan() { site_ = nullptr; }

private:
    static MemberInfo Info(DispId id, const char* name, VarType type) {
        MemberInfo info;
        info.id = id;
        info.name = name;
        info.kind = MemberKind::Property;
        info.type = type;
        return info;
    }
    void AddInt(DispId id, const char* name, int (*get)(const Rect&), void (*put)(Rect&, int)) {
        table().AddProperty(
            Info(id, name, VarType::I4),
            [this, get](Invocation& call) {
                if (!site_) return kFail;
                call.SetResult(Variant::I4(get(site_->bounds_)));
                return kOk;
            },
            [this, put](Invocation& call) {
                if (!site_) return kFail;
                Rect bounds = site_->bounds_;
                put(bounds, call.Arg(0).i4());
                // The change is tried on a copy and refused whole if it would invert the
                // rectangle: Width -5 leaves the bounds unchanged and answers kInvalidArg. An
                // accepted change goes through SetBounds, so the toolkit hook runs and the control
                // is told.
                if (bounds.Width() < 0 || bounds.Height() < 0) return kInvalidArg;
                site_->SetBounds(bounds);
                return kOk;
            });
    }
    void AddBool(DispId id, const char* name, std::function<bool()> get, std::function<void(bool)> put) {
        table().AddProperty(
            Info(id, name, VarType::Bool),
            [this, get](Invocation& call) {
                if (!site_) return kFail;
                call.SetResult(Variant::Bool(get()));
                return kOk;
            },
            [this, put](Invocation& call) {
                if (!site_) return kFail;
                // Puts go through SetVisible and SetEnabled, so the toolkit hooks run as for a
                // container change.
                put(call.Arg(0).IsTrue());
                return kOk;
            });
    }
    void AddText(DispId id, const char* name, std::string* field) {
        table().AddProperty(
            Info(id, name, VarType::BStr),
            [this, field](Invocation& call) {
                if (!site_) return kFail;
                call.SetResult(Variant::BStr(*field));
                return kOk;
            },
            [this, field](Invocation& call) {
                if (!site_) return kFail;
                *field = call.Arg(0).bstr();
                return kOk;
            });
    }

    SiteBase* site_;
};

// The extender is made first, pointing back at this site. The map then starts with defaults that
// the container may override with SetAmbient.
SiteBase::SiteBase() : extender_(std::make_shared<ExtenderObject>(this)) {
    ambient_[kAmbientUserMode] = Variant::Bool(true);
    ambient_[kAmbientUIDead] = Variant::Bool(false);
    ambient_[kAmbientBackColor] = Variant::I4(static_cast<int32_t>(Rgb(255, 255, 255)));
    ambient_[kAmbientForeColor] = Variant::I4(static_cast<int32_t>(Rgb(0, 0, 0)));
    ambient_[kAmbientLocaleId] = Variant::I4(0x409);
    ambient_[kAmbientDisplayName] = Variant::BStr("");
    ambient_[kAmbientScaleUnits] = Variant::BStr("pixel");
    ambient_[kAmbientAppearance] = Variant::I2(1);
    ambient_[kAmbientTextAlign] = Variant::I2(0);
    ambient_[kAmbientMessageReflect] = Variant::Bool(false);
    ambient_[kAmbientAutoClip] = Variant::Bool(false);
    ambient_[kAmbientShowHatching] = Variant::Bool(false);
    ambient_[kAmbientShowGrabHandles] = Variant::Bool(false);
    ambient_[kAmbientDisplayAsDefault] = Variant::Bool(false);
    ambient_[kAmbientSupportsMnemonics] = Variant::Bool(false);
    auto font = std::make_shared<FontObject>();
    font->name = "Arial";
    font->sizeCy = 100000;
    ambient_[kAmbientFont] = Variant::Dispatch(font);
}

SiteBase::~SiteBase() {
    // Orphaned first, so a page still holding the extender gets kFail rather than reaching the
    // destroyed site.
    extender_->Orphan();
    if (control_) control_->SetClientSite(nullptr);
}

void SiteBase::Attach(std::shared_ptr<Control> control, const Rect& bounds) {
    // A control already placed here is released from this site first. A null control leaves the
    // site empty but still takes the bounds, stored as given without the clamping that SetBounds
    // does.
    Detach();
    control_ = std::move(control);
    bounds_ = bounds;
    if (!control_) return;
    control_->SetClientSite(this);
    // The toolkit places the window before the control learns its size.
    ApplyBounds();
    control_->SetBounds(bounds_);
}

void SiteBase::Detach() {
    if (!control_) return;
    control_->SetClientSite(nullptr);
    control_.reset();
}

void SiteBase::SetAmbient(DispId id, Variant value) {
    // Stored whether or not a control is attached; only an attached control is told.
    ambient_[id] = std::move(value);
    if (control_) control_->OnAmbientPropertyChange(id);
}

HResult SiteBase::GetAmbient(DispId id, Variant* value) const {
    auto found = ambient_.find(id);
    if (found == ambient_.end()) return kMemberNotFound;
    if (value) *value = found->second;
    return kOk;
}

DispatchObject& SiteBase::Extender() { return *extender_; }

void SiteBase::SetBounds(const Rect& bounds) {
    bounds_ = bounds;
    // Inverted edges collapse to zero size rather than being refused: {10, 10, 5, 20} becomes {10,
    // 10, 10, 20}.
    if (bounds_.right < bounds_.left) bounds_.right = bounds_.left;
    if (bounds_.bottom < bounds_.top) bounds_.bottom = bounds_.top;
    ApplyBounds();
    if (control_) control_->SetBounds(bounds_);
}

void SiteBase::SetVisible(bool visible) {
    // Unlike SetEnabled, this runs the hook even when nothing changed, and it does not tell the
    // control.
    visible_ = visible;
    ApplyVisible();
}

void SiteBase::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    ApplyEnabled();
    if (control_) control_->OnEnabledChanged(enabled);
}


bool SiteBase::TakesInput() const {
    Variant dead;
    // A container without a UI-dead ambient counts as live.
    bool uiDead = Succeeded(GetAmbient(kAmbientUIDead, &dead)) && dead.IsTrue();
    return control_ && enabled_ && visible_ && !uiDead;
}

bool SiteBase::Mouse(const MouseEvent& event) { return TakesInput() && control_->OnMouse(event); }

bool SiteBase::Key(const KeyEvent& event) { return TakesInput() && control_->OnKey(event); }

void SiteBase::Focus(bool gained) {
    // Repeated notices are dropped, so the control hears only real changes. Focus is tracked even
    // while the control takes no input.
    if (focused_ == gained) return;
    focused_ = gained;
    if (control_) control_->OnFocus(gained);
}

void SiteBase::Paint(Canvas& canvas) {
    // The rectangle is relative to the control: bounds {10, 20, 110, 70} draw into {0, 0, 100,
    // 50}.
    if (control_ && visible_) control_->OnDraw(canvas, Rect{0, 0, bounds_.Width(), bounds_.Height()});
}

bool SiteBase::RequestSize(int width, int height) {
    // The top-left corner stays put. Zero is accepted, while negatives are refused without
    // changing anything.
    if (width < 0 || height < 0) return false;
    SetBounds(Rect{bounds_.left, bounds_.top, bounds_.left + width, bounds_.top + height});
    return true;
}

void SiteBase::PropertyChanged(DispId id, const std::string& name) {
    if (onPropertyChanged) onPropertyChanged(id, name);
}

void RecordingSite::Invalidate(const Rect* area) { lines_.push_back(area ? "invalidate " + RectText(*area) : "invalidate all"); }

bool RecordingSite::RequestFocus() {
    if (!TakesInput()) return false;
    lines_.push_back("focus");
    Focus(true);
    return true;
}

int RecordingSite::PopupMenu(const std::vector<MenuItem>& menu, Point at) {
    lines_.push_back("menu " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + DescribeMenu(menu));
    int choice = 0;
    // Each popup consumes one queued answer, even one that resolves to 0. With the queue empty,
    // the menu counts as dismissed.
    if (!menuChoices_.empty()) {
        choice = ResolveMenuChoice(menu, menuChoices_.front());
        menuChoices_.erase(menuChoices_.begin());
    }
    lines_.push_back("menu choice " + std::to_string(choice));
    return choice;
}

bool RecordingSite::RequestSize(int width, int height) {
    bool done = SiteBase::RequestSize(width, height);
    // The line is written after the base decides, so a refused size reads "size -1 5 refused".
    lines_.push_back("size " + std::to_string(width) + " " + std::to_string(height) + (done ? "" : " refused"));
    return done;
}

void RecordingSite::PropertyChanged(DispId id, const std::string& name) {
    // A notice without a name logs its id, as in "changed #5". The line is written before the
    // onPropertyChanged callback runs.
    lines_.push_back("changed " + (name.empty() ? "#" + std::to_string(id) : name));
    SiteBase::PropertyChanged(id, name);
}

}  // namespace orvo::com
