// Quillet1: the signature-pad control the form image control hosts, called
// by dispatch id only. Every call that the pad does not carry out (no pad
// installed, a refused call) throws ControlError, so each caller chooses
// whether a failed step is skipped or reaches the page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/formimage/logic/control_error.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch_client.h"
#include "platform/com/pad_ids.h"

namespace plenvo {

// The pad's dispatch ids, by the names every caller of the pad uses.
namespace padid = orvo::pad;

class PadLink {
public:
    using EventHandler = std::function<void(orvo::com::DispId)>;

    // Creates the pad control through the control layer; a link without a
    // pad when it is not installed (every call then fails).
    void Create(EventHandler onEvent);
    // The pad's events stop; the object is released.
    void Release();
    bool Exists() const { return pad_.Exists(); }

    void PutShort(orvo::com::DispId id, int value);
    void PutLong(orvo::com::DispId id, int32_t value);
    void PutBool(orvo::com::DispId id, bool value);
    void PutString(orvo::com::DispId id, const std::string& value);
    int16_t GetShort(orvo::com::DispId id);
    int32_t GetLong(orvo::com::DispId id);
    bool GetBool(orvo::com::DispId id);
    orvo::com::Variant Call(orvo::com::DispId id, std::vector<orvo::com::Variant> args = {});
    // Method with short integer arguments.
    orvo::com::Variant CallShorts(orvo::com::DispId id, std::initializer_list<int> args);

    // The object itself (tests and the window reach the stand-in through it).
    const std::shared_ptr<orvo::com::DispatchObject>& Object() const { return pad_.Object(); }

    // Extender geometry the container keeps for the child control (its
    // visibility is the capture's PadShown).
    int32_t left = 0, top = 0, width = 0, height = 0;  // twips

private:
    orvo::com::Variant Invoke(orvo::com::DispId id, unsigned kind, std::vector<orvo::com::Variant> args);

    orvo::com::DispatchClient pad_;
    std::shared_ptr<orvo::com::EventSink> sink_;
    uint32_t cookie_ = 0;
};

}  // namespace plenvo
