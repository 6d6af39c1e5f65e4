/*
 * Implements Control's persistence, verbs and calls to the container. InitNew, Load and Save all
 * go through DoPropExchange with a load or save exchange, so one override defines a control's
 * defaults, its loading and its saving. OnResetState runs that exchange as a load with no bag.
 * Calls to the container go through site_, each with a fixed answer when there is no site. The
 * Properties verb asks the container's property frame for the control's pages, titled with its
 * type name.
 */
#include "platform/com/control.h"

#include "platform/com/property_frame.h"

namespace orvo::com {

const char kVerbProperties[] = "Properties";

Control::Control() = default;

Control::~Control() = default;

HResult Control::InitNew() {
    OnResetState();
    // Cleared after the reset so the defaults just set do not leave the control modified.
    modified_ = false;
    return kOk;
}

HResult Control::Load(const PropertyBag& bag) {
    PropExchange exchange = PropExchange::ForLoad(&bag);
    DoPropExchange(exchange);
    modified_ = false;
    return kOk;
}

HResult Control::Save(PropertyBag* bag, bool clearDirty) {
    if (!bag) return kPointer;
    PropExchange exchange = PropExchange::ForSave(bag);
    DoPropExchange(exchange);
    // Without clearDirty the modified flag is kept, so saving a copy leaves the control dirty.
    if (clearDirty) modified_ = false;
    return kOk;
}

std::vector<std::string> Control::Verbs() const { return {kVerbProperties}; }

HResult Control::DoVerb(const std::string& verb, std::string* outcome) {
    // Verbs match exactly and case-sensitively.
    if (verb == kVerbProperties) return OnProperties(outcome);
    return kNotImplemented;
}

void Control::OnDraw(Canvas&, const Rect&) {}

void Control::SetClientSite(ControlSite* site) {
    site_ = site;
    OnSetClientSite();
}

void Control::SetBounds(const Rect& bounds) {
    bounds_ = bounds;
    OnBoundsChanged();
}

Variant Control::Ambient(DispId id, const Variant& fallback) const {
    Variant value;
    // No site, or a failed lookup, gives the fallback unchanged.
    if (!site_ || Failed(site_->GetAmbient(id, &value))) return fallback;
    return value;
}

bool Control::AmbientUserMode() const {
    Variant asBool;
    // The ambient, or True when there is none, is converted to Bool; a value that cannot be
    // converted also counts as True.
    if (Failed(ChangeType(Ambient(kAmbientUserMode, Variant::Bool(true)), VarType::Bool, &asBool))) return true;
    return asBool.IsTrue();
}

void Control::InvalidateControl(const Rect* area) {
    if (site_) site_->Invalidate(area);
}

bool Control::RequestSize(int width, int height) { return site_ && site_->RequestSize(width, height); }

bool Control::RequestFocus() { return site_ && site_->RequestFocus(); }

int Control::PopupMenu(const std::vector<MenuItem>& menu, Point at) { return site_ ? site_->PopupMenu(menu, at) : 0; }

void Control::PropertyChanged(DispId id) {
    if (!site_) return;
    const DispatchTable::Entry* entry = Members().Find(id);
    // An id missing from the member table is reported with an empty name.
    site_->PropertyChanged(id, entry ? entry->info.name : std::string());
}

void* Control::ContainerWindow() const { return site_ ? site_->Window() : nullptr; }

void Control::DoPropExchange(PropExchange&) {}

void Control::OnResetState() {
    PropExchange exchange = PropExchange::ForLoad(nullptr);
    DoPropExchange(exchange);
}

HResult Control::OnProperties(std::string* outcome) {
    PropertyFrameRequest request;
    request.objectName = UserTypeName();
    request.pageIds = PropertyPageIds();
    request.object = weak_from_this().lock();  // none for a control not held by a shared_ptr
    // The frame's result and outcome pass straight back to DoVerb's caller.
    return RequestPropertyFrame(request, outcome);
}

}  // namespace orvo::com
