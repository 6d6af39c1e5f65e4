// The caller's side of a dispatch object reached by id: properties put and
// got, methods called. Each call answers what came back rather than
// throwing, so every caller keeps its own way of reporting a refused call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace orvo::com {

// What one call came back with.
struct CallResult {
    HResult hr = kOk;
    Variant value;        // the result (empty when the call failed)
    ExceptionInfo error;  // what the callee raised
    bool ok() const { return Succeeded(hr); }
    // The callee's own text when it gave one, else `fallback`.
    std::string Text(const std::string& fallback) const {
        return error.description.empty() ? fallback : error.description;
    }
};

class DispatchClient {
public:
    DispatchClient() = default;
    explicit DispatchClient(std::shared_ptr<DispatchObject> object) : object_(std::move(object)) {}
    // A new object of the class; an empty client when it cannot be made
    // (`hr`, when given, says why).
    static DispatchClient Create(const std::string& classId, HResult* hr = nullptr);

    bool Exists() const { return object_ != nullptr; }
    const std::shared_ptr<DispatchObject>& Object() const { return object_; }
    void Reset() { object_.reset(); }

    // kPointer without an object.
    CallResult Invoke(DispId id, unsigned kind, std::vector<Variant> args) const;
    CallResult Get(DispId id) const { return Invoke(id, kInvokePropertyGet, {}); }
    CallResult Put(DispId id, Variant value) const;
    CallResult Call(DispId id, std::vector<Variant> args = {}) const {
        return Invoke(id, kInvokeMethod, std::move(args));
    }

private:
    std::shared_ptr<DispatchObject> object_;
};

}  // namespace orvo::com
