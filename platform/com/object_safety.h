// The scripting-safety interface: a container asks a control whether it is
// safe for untrusted callers (scripting through its dispatch interface) and
// for untrusted data (initialising from a stream, storage or property bag).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/com/hresult.h"

namespace orvo::com {

constexpr uint32_t kSafeForUntrustedCaller = 1;
constexpr uint32_t kSafeForUntrustedData = 2;
// The component categories a control's class registers to say the same.
inline constexpr char kCategorySafelyScriptable[] = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
inline constexpr char kCategorySafelyInitializable[] = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";

extern const char kIidUnknown[];
extern const char kIidDispatch[];
extern const char kIidPersistStream[];
extern const char kIidPersistStorage[];
extern const char kIidPersistPropertyBag[];

class ObjectSafety {
public:
    virtual ~ObjectSafety();
    // `iid` is a "{...}" text (either case) or null.
    virtual HResult GetInterfaceSafetyOptions(const char* iid, uint32_t* supported, uint32_t* enabled) = 0;
    virtual HResult SetInterfaceSafetyOptions(const char* iid, uint32_t mask, uint32_t enabled) = 0;
};

// The answers of a control that is safe as far as two process-wide flags say:
// supported is always both options; the dispatch interface is enabled for
// callers while `scripting` is set, the three persistence interfaces for
// data while `initialising` is set; any other interface is kNoInterface; a
// null interface leaves `enabled` alone and succeeds. Setting succeeds only
// for exactly the option the interface stands for, while its flag is set
// (else kFail).
class FlagObjectSafety : public ObjectSafety {
public:
    FlagObjectSafety(const std::atomic<bool>* scripting, const std::atomic<bool>* initialising)
        : scripting_(scripting), initialising_(initialising) {}
    HResult GetInterfaceSafetyOptions(const char* iid, uint32_t* supported, uint32_t* enabled) override;
    HResult SetInterfaceSafetyOptions(const char* iid, uint32_t mask, uint32_t enabled) override;

private:
    const std::atomic<bool>* scripting_;
    const std::atomic<bool>* initialising_;
};

}  // namespace orvo::com
