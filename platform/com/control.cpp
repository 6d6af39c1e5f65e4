#include "platform/com/control.h"

namespace orvo::com {

namespace {

std::string RectText(const Rect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

}  // namespace

const char kVerbProperties[] = "Properties";

Canvas::~Canvas() = default;

void RecordingCanvas::FillRect(const Rect& bounds, const std::string& brush) {
    lines_.push_back("fill " + RectText(bounds) + " " + brush);
}

void RecordingCanvas::Ellipse(const Rect& bounds) { lines_.push_back("ellipse " + RectText(bounds)); }

Control::Control() = default;

Control::~Control() = default;

HResult Control::InitNew() {
    OnResetState();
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
    if (clearDirty) modified_ = false;
    return kOk;
}

std::vector<std::string> Control::Verbs() const { return {kVerbProperties}; }

HResult Control::DoVerb(const std::string& verb, std::string* outcome) {
    if (verb == kVerbProperties) return OnProperties(outcome);
    return kNotImplemented;
}

void Control::OnDraw(Canvas&, const Rect&) {}

void Control::DoPropExchange(PropExchange&) {}

void Control::OnResetState() {
    PropExchange exchange = PropExchange::ForLoad(nullptr);
    DoPropExchange(exchange);
}

HResult Control::OnProperties(std::string* outcome) {
    std::string pages;
    for (const std::string& page : PropertyPageIds()) pages += (pages.empty() ? "" : " ") + page;
    if (outcome) *outcome = "pages " + pages;
    return kOk;
}

}  // namespace orvo::com
