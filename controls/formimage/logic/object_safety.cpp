/*
 * Answers the scripting-safety queries by classifying the interface identifier text, in any case,
 * as the dispatch interface, as one of three persistence interfaces, or as anything else. Each
 * known kind is tied to one safety bit and to one of the process-wide flags. Get always reports
 * both bits as supported but enables a bit only while its flag is set. Set succeeds only for that
 * exact bit.
 */
#include "controls/formimage/logic/object_safety.h"

#include <cctype>

namespace plenvo {

namespace {

enum class Kind { Dispatch, Persistence, Other };

Kind KindOf(const std::string& iid) {
    std::string upper = iid;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "{00020400-0000-0000-C000-000000000046}") return Kind::Dispatch;
    if (upper == "{0000010A-0000-0000-C000-000000000046}" || upper == "{00000109-0000-0000-C000-000000000046}" ||
        upper == "{37D84F60-42CB-11CE-8135-00AA004BB851}") {
        return Kind::Persistence;
    }
    return Kind::Other;
}

}  // namespace

// One instance, created at the first call and shared by every caller.
SafetyFlags& ProcessSafetyFlags() {
    static SafetyFlags flags;
    return flags;
}

int32_t GetInterfaceSafetyOptions(const SafetyFlags& flags, const std::string& iid, uint32_t* supported,
                                  uint32_t* enabled) {
    *supported = kSafeForUntrustedCaller | kSafeForUntrustedData;
    // An empty identifier succeeds with only the supported bits written.
    if (iid.empty()) return kSafetyOk;
    switch (KindOf(iid)) {
        case Kind::Dispatch:
            *enabled = flags.scripting ? kSafeForUntrustedCaller : 0;
            return kSafetyOk;
        case Kind::Persistence:
            *enabled = flags.initialising ? kSafeForUntrustedData : 0;
            return kSafetyOk;
        case Kind::Other:
            break;
    }
    return kSafetyNoInterface;
}

int32_t SetInterfaceSafetyOptions(const SafetyFlags& flags, const std::string& iid, uint32_t mask, uint32_t enabled) {
    switch (KindOf(iid)) {
        case Kind::Dispatch:
            // Succeeds only when the bits that are both masked and enabled are exactly the caller
            // bit and scripting is on: mask 3 with enabled 3 gives 3, so it fails.
            return (mask & enabled) == kSafeForUntrustedCaller && flags.scripting ? kSafetyOk : kSafetyFail;
        case Kind::Persistence:
            return (mask & enabled) == kSafeForUntrustedData && flags.initialising ? kSafetyOk : kSafetyFail;
        case Kind::Other:
            break;
    }
    return kSafetyNoInterface;
}

}  // namespace plenvo
