/*
 * Answers a container's scripting-safety questions from two atomic flags held outside the object.
 * Each interface id is normalised with CanonicalGuid and sorted into the dispatch interface, the
 * three persistence interfaces, or anything else. The dispatch kind is tied to the caller option
 * and the scripting flag, and the persistence kind to the data option and the initialising flag.
 */
#include "platform/com/object_safety.h"

#include "platform/com/type_library.h"

namespace orvo::com {

const char kIidUnknown[] = "{00000000-0000-0000-C000-000000000046}";
const char kIidDispatch[] = "{00020400-0000-0000-C000-000000000046}";
const char kIidPersistStream[] = "{00000109-0000-0000-C000-000000000046}";
const char kIidPersistStorage[] = "{0000010A-0000-0000-C000-000000000046}";
const char kIidPersistPropertyBag[] = "{37D84F60-42CB-11CE-8135-00AA004BB851}";

ObjectSafety::~ObjectSafety() = default;

namespace {

enum class Kind { Dispatch, Persist, Other };

Kind KindOf(const char* iid) {
    // Normalised so that ids written in lower case still match the upper-case constants above.
    std::string text = CanonicalGuid(iid);
    if (text == kIidDispatch) return Kind::Dispatch;
    if (text == kIidPersistStream || text == kIidPersistStorage || text == kIidPersistPropertyBag) return Kind::Persist;
    return Kind::Other;
}

}  // namespace

HResult FlagObjectSafety::GetInterfaceSafetyOptions(const char* iid, uint32_t* supported, uint32_t* enabled) {
    if (!supported || !enabled) return kPointer;
    *supported = kSafeForUntrustedCaller | kSafeForUntrustedData;
    // A null id asks only what is supported; *enabled keeps whatever the caller put there.
    if (!iid) return kOk;
    switch (KindOf(iid)) {
        case Kind::Dispatch:
            *enabled = scripting_->load() ? kSafeForUntrustedCaller : 0;
            return kOk;
        case Kind::Persist:
            *enabled = initialising_->load() ? kSafeForUntrustedData : 0;
            return kOk;
        case Kind::Other:
            break;
    }
    return kNoInterface;
}

HResult FlagObjectSafety::SetInterfaceSafetyOptions(const char* iid, uint32_t mask, uint32_t enabled) {
    if (!iid) return kNoInterface;
    switch (KindOf(iid)) {
        case Kind::Dispatch:
            // mask & enabled must equal the option exactly: asking for both options, or for none,
            // fails even while the flag is set.
            return (mask & enabled) == kSafeForUntrustedCaller && scripting_->load() ? kOk : kFail;
        case Kind::Persist:
            return (mask & enabled) == kSafeForUntrustedData && initialising_->load() ? kOk : kFail;
        case Kind::Other:
            break;
    }
    return kNoInterface;
}

}  // namespace orvo::com
