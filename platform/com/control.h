// A control: a dispatch object with an event connection point, a
// "modified" flag, persistence through a property exchange, verbs, and a
// drawing hook. Concrete controls build their member table and event list
// in their constructors and override the exchange and the hooks they need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_bag.h"

namespace orvo::com {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Where a control draws. A container with a display paints; the recording
// canvas keeps the calls as text lines for tests and the command-line host.
class Canvas {
public:
    virtual ~Canvas();
    virtual void FillRect(const Rect& bounds, const std::string& brush) = 0;
    virtual void Ellipse(const Rect& bounds) = 0;
};

class RecordingCanvas : public Canvas {
public:
    void FillRect(const Rect& bounds, const std::string& brush) override;
    void Ellipse(const Rect& bounds) override;
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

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

protected:
    // The control's properties, saved and loaded the same way; the base
    // exchanges nothing.
    virtual void DoPropExchange(PropExchange& exchange);
    // The reset of a fresh control: the exchange with nothing to load.
    virtual void OnResetState();
    // The "Properties" verb: names the control's property pages.
    virtual HResult OnProperties(std::string* outcome);

    void FireEvent(DispId id, std::vector<Variant> args) { events_.Fire(id, std::move(args)); }
    // Exchanges the control's version and keeps the one loaded.
    void ExchangeControlVersion(PropExchange& exchange, uint32_t currentVersion) {
        exchange.ExchangeVersion(&loadedVersion_, currentVersion);
    }

private:
    ConnectionPoint events_;
    bool modified_ = false;
    uint32_t loadedVersion_ = 0;
};

}  // namespace orvo::com
