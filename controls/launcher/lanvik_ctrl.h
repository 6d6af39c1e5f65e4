// The launcher control: its dispatch members, its two events, the
// persistence of its version only, its drawing and its "Properties" verb.
// The launch operations and ciphers do the work.
#pragma once

#include <memory>
#include <string>

#include "controls/launcher/launch_operations.h"
#include "platform/com/control.h"

namespace lanvik {

extern const char kLanvikClassId[];
extern const char kLanvikProgId[];
extern const char kLanvikPropPageClassId[];
extern const char kLanvikPropPageProgId[];
extern const char kLanvikVersionText[];  // what GetVersion answers
extern const char kLanvikTypeName[];     // "Lanvik Control"
// Registration in lanvik_module.cpp uses the same value, so MiscStatus and the registry agree.
constexpr uint32_t kLanvikMiscStatus = 0x20591;

// These numbers must match the members BuildMembers adds and the type library, or a page's calls
// reach the wrong member.
enum LanvikDispId : orvo::com::DispId {
    kIdRegkey = 1,
    kIdCommandline = 2,
    kIdExecutablePath = 3,
    kIdStartinPath = 4,
    kIdAllowedApps = 5,
    kIdLaunch = 6,
    kIdSetAppString = 7,
    kIdGetVersion = 8,
    kIdSetAuthToken = 9,
    kIdLaunchClient = 10,
    kIdLaunchRunner = 11,
    kIdHost = 12,
    kIdUser = 13,
    kIdPass = 14,
    kIdProgram = 15,
    kIdSecure = 16,
    kIdUname = 17,
    kIdPort = 18,
};

// These must match the event ids that EventMembers declares.
enum LanvikEventId : orvo::com::DispId {
    kEventNotification = 1,
    kEventDebugMessage = 2,
};

// LanvikEvents is inherited privately, so only the control itself hands this out as the events
// sink.
class LanvikCtrl : public orvo::com::Control, private LanvikEvents {
public:
    LanvikCtrl();
    ~LanvikCtrl() override;

    const std::string& ClassId() const override;
    uint32_t MiscStatus() const override { return kLanvikMiscStatus; }
    // The control can be activated without a window of its own.
    uint32_t ControlFlags() const override { return orvo::com::kFlagWindowlessActivation; }
    std::vector<std::string> PropertyPageIds() const override;
    std::string UserTypeName() const override { return kLanvikTypeName; }
    void OnDraw(orvo::com::Canvas& canvas, const orvo::com::Rect& bounds) override;

    const LanvikStrings& Strings() const { return strings_; }

protected:
    void DoPropExchange(orvo::com::PropExchange& exchange) override;

private:
    void Notify(const std::string& message) override;
    void Trace(const std::string& message) override;
    void OnPropertyChanged() { SetModifiedFlag(true); }
    void BuildMembers();

    // strings_ must stay declared before operations_, which takes its address during construction.
    LanvikStrings strings_;
    LaunchOperations operations_;
};

}  // namespace lanvik
