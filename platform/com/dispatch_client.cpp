/*
 * Creates objects through the loader and forwards id-based calls to their Invoke, returning a
 * CallResult whose value is cleared on failure.
 */
#include "platform/com/dispatch_client.h"

#include "platform/com/object_loader.h"

namespace orvo::com {

DispatchClient DispatchClient::Create(const std::string& classId, HResult* hr) {
    std::shared_ptr<DispatchObject> object;
    HResult made = CreateObject(classId, &object);
    // A success that yields no object still counts as kFail, so hr and Exists() agree.
    if (Succeeded(made) && !object) made = kFail;
    if (hr) *hr = made;
    return Succeeded(made) ? DispatchClient(std::move(object)) : DispatchClient();
}

CallResult DispatchClient::Invoke(DispId id, unsigned kind, std::vector<Variant> args) const {
    CallResult result;
    if (!object_) {
        result.hr = kPointer;
        return result;
    }
    // The object's Invoke fills value and error in place.
    result.hr = object_->Invoke(id, kind, args, &result.value, &result.error);
    if (!result.ok()) result.value = Variant();
    return result;
}

CallResult DispatchClient::Put(DispId id, Variant value) const {
    std::vector<Variant> args;
    args.push_back(std::move(value));
    return Invoke(id, kInvokePropertyPut, std::move(args));
}

}  // namespace orvo::com
