/*
 * Runs calls made on dispatch objects. A member is found in the object's table by id, or by name
 * ignoring case. The caller's arguments are bound to its declared parameters, and its handler is
 * called through an Invocation holding the bound arguments, the result and the error record.
 * Invoke picks the put path, a property get or a method call from the kind bits and the member's
 * kind. GetProperty, PutProperty and CallMethod resolve the name first and then go through Invoke.
 */
#include "platform/com/dispatch.h"

#include <atomic>

#include "platform/helpers/text.h"

namespace orvo::com {

namespace {

// Only arrays whose declared element type is not Variant are checked; anything else passes.
bool ElementsMatch(VarType type, VarType elementType, const Variant& value) {
    if (type != VarType::Array || elementType == VarType::Variant) return true;
    return value.array() && value.array()->elementType() == elementType;
}

bool RefMatches(const ParamInfo& param, const Variant& given) {
    // Any by-ref passes for a Variant parameter; for a typed one the reference must be to exactly
    // that type, with no coercion.
    if (param.type == VarType::Variant) return true;
    if (given.IsAnyTypeRef()) return false;  // a variant is not a value of one type
    return given.type() == param.type && ElementsMatch(param.type, param.elementType, given);
}

// Coerces the caller's arguments to the declared parameters; omitted
// optional ones become Missing.
HResult BindArguments(const MemberInfo& info, const std::vector<Variant>& given, std::vector<Variant>* bound,
                      ExceptionInfo* error) {
    // With params (a, optional b), required is 1, so one or two arguments are accepted, and one
    // binds as [a coerced, Missing].
    size_t required = 0;
    for (const ParamInfo& param : info.params) {
        if (!param.optional) ++required;
    }
    if (given.size() < required || given.size() > info.params.size()) return kBadParamCount;
    bound->clear();
    for (size_t i = 0; i < info.params.size(); ++i) {
        const ParamInfo& param = info.params[i];
        if (i >= given.size() || (param.optional && given[i].IsMissing())) {
            // Reached when a required parameter follows an optional one and the caller stopped
            // short, e.g. params (optional a, b) with one argument.
            if (!param.optional) return kParamNotFound;
            bound->push_back(Variant::Missing());
            continue;
        }
        HResult hr = kOk;
        Variant value;
        if (param.byRef) {
            // The callee writes through to the caller's value: only a
            // reference to a value of the declared type will do.
            hr = given[i].IsByRef() && RefMatches(param, given[i]) ? kOk : kTypeMismatch;
            // The by-ref variant is bound as given, so the handler's SetRef can write back through
            // it.
            if (Succeeded(hr)) value = given[i];
        } else {
            hr = ChangeType(given[i], param.type, &value);
            if (Succeeded(hr) && !ElementsMatch(param.type, param.elementType, value)) hr = kTypeMismatch;
        }
        if (Failed(hr)) {
            // badArgument is the index in the caller's list.
            if (error) error->badArgument = static_cast<int>(i);
            return hr;
        }
        bound->push_back(std::move(value));
    }
    return kOk;
}

}  // namespace

HResult Invocation::Raise(int32_t code, std::string source, std::string description) {
    if (error_) {
        error_->code = code;
        error_->source = std::move(source);
        error_->description = std::move(description);
    }
    return kException;
}

void DispatchTable::AddMethod(MemberInfo info, Handler call) {
    info.kind = MemberKind::Method;
    entries_.push_back(Entry{std::move(info), std::move(call), {}, {}});
}

void DispatchTable::AddProperty(MemberInfo info, Handler get, Handler put) {
    info.kind = MemberKind::Property;
    // A property is read-only exactly when no put handler is given.
    info.readOnly = !put;
    entries_.push_back(Entry{std::move(info), {}, std::move(get), std::move(put)});
}

// Linear search in insertion order; with duplicate ids the first entry added wins.
const DispatchTable::Entry* DispatchTable::Find(DispId id) const {
    for (const Entry& entry : entries_) {
        if (entry.info.id == id) return &entry;
    }
    return nullptr;
}

const DispatchTable::Entry* DispatchTable::FindByName(const std::string& name) const {
    for (const Entry& entry : entries_) {
        if (text::EqualsNoCase(entry.info.name, name)) return &entry;
    }
    return nullptr;
}

// Incremented in each constructor and decremented in each destructor.
std::atomic<long> g_liveObjects{0};

DispatchObject::DispatchObject() { ++g_liveObjects; }

DispatchObject::~DispatchObject() { --g_liveObjects; }

long LiveObjectCount() { return g_liveObjects.load(); }

HResult DispatchObject::GetIDsOfNames(const std::string& name, DispId* id) const {
    const DispatchTable::Entry* entry = Members().FindByName(name);
    if (!entry) {
        if (id) *id = kDispIdUnknown;
        return kUnknownName;
    }
    if (id) *id = entry->info.id;
    return kOk;
}

HResult DispatchObject::Invoke(DispId id, unsigned kind, std::vector<Variant>& args, Variant* result,
                               ExceptionInfo* error) {
    const DispatchTable::Entry* entry = Members().Find(id);
    if (!entry) return kMemberNotFound;
    Variant ignored;
    // A caller that wants no result still gets a target, and the result starts Empty so a handler
    // that sets nothing returns Empty.
    Variant* out = result ? result : &ignored;
    *out = Variant();
    std::vector<Variant> bound;
    Invocation call(&bound, out, error);

    // The put bit wins when several bits are set.
    if (kind & kInvokePropertyPut) {
        if (entry->info.kind != MemberKind::Property || !entry->put) return kMemberNotFound;
        // A property with arguments takes them first and the new value last.
        if (args.empty() || (entry->info.params.empty() && args.size() != 1)) return kBadParamCount;
        // For Item(index), a put of [2, "x"] binds index from 2 and coerces "x" to the property
        // type; with no declared params exactly one argument, the value, is allowed.
        const size_t last = args.size() - 1;
        if (!entry->info.params.empty()) {
            std::vector<Variant> leading(args.begin(), args.end() - 1);
            HResult hr = BindArguments(entry->info, leading, &bound, error);
            if (Failed(hr)) return hr;
        }
        Variant value;
        HResult hr = ChangeType(args[last], entry->info.type, &value);
        if (Succeeded(hr) && !ElementsMatch(entry->info.type, entry->info.elementType, value)) hr = kTypeMismatch;
        if (Failed(hr)) {
            if (error) error->badArgument = static_cast<int>(last);
            return hr;
        }
        bound.push_back(std::move(value));
        return entry->put(call);
    }
    if (!(kind & (kInvokeMethod | kInvokePropertyGet))) return kMemberNotFound;
    if (entry->info.kind == MemberKind::Property) {
        // A property without params takes no arguments; whether the caller asked for a get or a
        // method call, the get handler answers.
        if (entry->info.params.empty() && !args.empty()) return kBadParamCount;
        if (!entry->info.params.empty()) {
            HResult hr = BindArguments(entry->info, args, &bound, error);
            if (Failed(hr)) return hr;
        }
        return entry->get(call);
    }
    HResult hr = BindArguments(entry->info, args, &bound, error);
    if (Failed(hr)) return hr;
    return entry->call(call);
}

HResult DispatchObject::GetProperty(const std::string& name, Variant* value, ExceptionInfo* error) {
    DispId id = kDispIdUnknown;
    HResult hr = GetIDsOfNames(name, &id);
    if (Failed(hr)) return hr;
    std::vector<Variant> none;
    return Invoke(id, kInvokePropertyGet, none, value, error);
}

HResult DispatchObject::PutProperty(const std::string& name, const Variant& value, ExceptionInfo* error) {
    DispId id = kDispIdUnknown;
    HResult hr = GetIDsOfNames(name, &id);
    if (Failed(hr)) return hr;
    std::vector<Variant> args{value};
    return Invoke(id, kInvokePropertyPut, args, nullptr, error);
}

HResult DispatchObject::CallMethod(const std::string& name, std::vector<Variant> args, Variant* result,
                                   ExceptionInfo* error) {
    DispId id = kDispIdUnknown;
    HResult hr = GetIDsOfNames(name, &id);
    if (Failed(hr)) return hr;
    // Both bits are passed, so a name that is a property can also be read through CallMethod.
    return Invoke(id, kInvokeMethod | kInvokePropertyGet, args, result, error);
}

// kind is left as Method, the MemberInfo default, and readOnly stays false.
MemberInfo Method(DispId id, const char* name, std::vector<ParamInfo> params, VarType result) {
    MemberInfo info;
    info.id = id;
    info.name = name;
    info.params = std::move(params);
    info.type = result;
    return info;
}

}  // namespace orvo::com
