// A control: a dispatch object with an event connection point, a
// "modified" flag, persistence through a property exchange, verbs, and a
// drawing hook. Concrete controls build their member table and event list
// in their constructors and override the exchange and the hooks they need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/canvas.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_bag.h"
#include "platform/com/site.h"

namespace orvo::com {

// Misc status bits a container reads from the registry and the control.
enum MiscStatus : uint32_t {
    kMiscRecomposeOnResize = 0x1,
    kMiscCantLinkInside = 0x10,
    kMiscInsideOut = 0x80,
    kMiscActivateWhenVisible = 0x100,
    kMiscInvisibleAtRuntime = 0x400,
    kMiscSetClientSiteFirst = 0x20000,
};

enum ControlFlags : uint32_t {
    kFlagWindowlessActivation = 0x1,
};

extern const char kVerbProperties[];

class Control : public DispatchObject {
public:
    Control();
    ~Control() override;

    virtual const std::string& ClassId() const = 0;
    virtual uint32_t MiscStatus() const { return 0; }
    virtual uint32_t ControlFlags() const { return 0; }
    // Class ids of the property pages the "Properties" verb opens.
    virtual std::vector<std::string> PropertyPageIds() const { return {}; }
    // The control's type name ("Lanvik Control"): it titles the property frame.
    virtual std::string UserTypeName() const { return {}; }

    ConnectionPoint& Events() { return events_; }

    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }

    // A fresh control: every property takes its default. Clears "modified".
    HResult InitNew();
    // Properties from a bag (missing ones take their defaults). Clears "modified".
    HResult Load(const PropertyBag& bag);
    // Properties into a bag; clears "modified" when asked.
    HResult Save(PropertyBag* bag, bool clearDirty);
    // The version found by the last Load (the current one after InitNew).
    uint32_t LoadedVersion() const { return loadedVersion_; }

    // "Properties" and whatever the control adds. DoVerb answers
    // kNotImplemented for a verb it does not know; `outcome` says what was
    // done, for the container to show.
    virtual std::vector<std::string> Verbs() const;
    virtual HResult DoVerb(const std::string& verb, std::string* outcome);

    virtual void OnDraw(Canvas& canvas, const Rect& bounds);

    // ---- placed in a container (platform/com/site.h) ----
    // The site calls these; a control overrides the On* hooks it needs.
    void SetClientSite(ControlSite* site);
    ControlSite* ClientSite() const { return site_; }
    void SetBounds(const Rect& bounds);
    // Position in the container's window and size, pixels.
    const Rect& Bounds() const { return bounds_; }
    virtual void OnSetClientSite() {}
    virtual void OnBoundsChanged() {}
    virtual void OnAmbientPropertyChange(DispId /*id*/) {}
    virtual void OnEnabledChanged(bool /*enabled*/) {}
    // Input: true when the control used it.
    virtual bool OnMouse(const MouseEvent& /*event*/) { return false; }
    virtual bool OnKey(const KeyEvent& /*event*/) { return false; }
    virtual void OnFocus(bool /*gained*/) {}

    // The container's answers, with defaults when there is no site.
    // An ambient property, or `fallback` when the container has none.
    Variant Ambient(DispId id, const Variant& fallback) const;
    // True on a page, False in a design tool; True without a site.
    bool AmbientUserMode() const;

    // Requests of the container; harmless without a site (a menu counts as
    // dismissed and answers 0, a size request is refused).
    void InvalidateControl(const Rect* area = nullptr);
    bool RequestSize(int width, int height);
    bool RequestFocus();
    int PopupMenu(const std::vector<MenuItem>& menu, Point at);
    // Property-change notification by id; the name comes from the member table.
    void PropertyChanged(DispId id);
    // The toolkit window the control is placed in; null headless.
    void* ContainerWindow() const;

protected:
    // The control's properties, saved and loaded the same way; the base
    // exchanges nothing.
    virtual void DoPropExchange(PropExchange& exchange);
    // The reset of a fresh control: the exchange with nothing to load.
    virtual void OnResetState();
    // The "Properties" verb: the container's property frame with the
    // control's pages; `outcome` is the button that closed it.
    virtual HResult OnProperties(std::string* outcome);

    void FireEvent(DispId id, std::vector<Variant> args) { events_.Fire(id, std::move(args)); }

    // Exchanges the control's version and keeps the one loaded.
    void ExchangeControlVersion(PropExchange& exchange, uint32_t currentVersion) {
        exchange.ExchangeVersion(&loadedVersion_, currentVersion);
    }

private:
    ConnectionPoint events_;
    ControlSite* site_ = nullptr;
    Rect bounds_;
    bool modified_ = false;
    uint32_t loadedVersion_ = 0;
};

}  // namespace orvo::com
