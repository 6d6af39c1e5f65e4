// A dispatch object: members found by id or by name (without regard to
// letter case), invoked as methods or as properties to get or put, with
// arguments coerced to the declared types and the standard error results.
// Each object builds its member table once, in its constructor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/com/variant.h"

namespace orvo::com {

using DispId = int32_t;

constexpr DispId kDispIdUnknown = -1;
constexpr DispId kDispIdAboutBox = -552;

// What the caller asks of a member (combinable, as callers combine them).
enum InvokeKind : unsigned {
    kInvokeMethod = 1,
    kInvokePropertyGet = 2,
    kInvokePropertyPut = 4,
};

// Filled when Invoke returns kException (code, source, text), and with the
// index of the offending argument on a type mismatch.
struct ExceptionInfo {
    int32_t code = 0;
    std::string source;
    std::string description;
    int badArgument = -1;
};

struct ParamInfo {
    std::string name;
    VarType type = VarType::Variant;
    bool byRef = false;     // the callee may write the caller's value (of exactly this type)
    bool optional = false;  // may be left out; arrives as Missing
    VarType elementType = VarType::Variant;  // arrays: the element type
};

enum class MemberKind { Method, Property };

struct MemberInfo {
    DispId id = kDispIdUnknown;
    std::string name;
    MemberKind kind = MemberKind::Method;
    std::vector<ParamInfo> params;      // methods, and properties that take arguments
    VarType type = VarType::Empty;      // property type, or a method's result (Empty: none)
    bool readOnly = false;              // properties only
    std::string helpString;
    VarType elementType = VarType::Variant;  // array properties and results
};

// A method's declaration, for tables built by hand (events, members of
// objects without a type library).
MemberInfo Method(DispId id, const char* name, std::vector<ParamInfo> params, VarType result);

// What a handler sees: the arguments, already coerced to the declared types,
// and the result to set. Raise reports an exception to the caller.
class Invocation {
public:
    Invocation(std::vector<Variant>* args, Variant* result, ExceptionInfo* error)
        : args_(args), result_(result), error_(error) {}

    size_t ArgCount() const { return args_->size(); }
    const Variant& Arg(size_t index) const { return (*args_)[index]; }
    // The caller's string behind a by-reference argument (null otherwise).
    std::string* RefString(size_t index) const { return (*args_)[index].bstrRef(); }
    // Writes a by-reference argument, coerced to the caller's type.
    HResult SetRef(size_t index, const Variant& value) const { return (*args_)[index].SetByRef(value); }
    void SetResult(Variant value) { *result_ = std::move(value); }

    // Returns kException; the caller receives code, source and text.
    HResult Raise(int32_t code, std::string source, std::string description);

private:
    std::vector<Variant>* args_;
    Variant* result_;
    ExceptionInfo* error_;
};

using Handler = std::function<HResult(Invocation&)>;

class DispatchTable {
public:
    struct Entry {
        MemberInfo info;
        Handler call;  // methods
        Handler get;   // properties
        Handler put;   // properties; empty when read-only
    };

    void AddMethod(MemberInfo info, Handler call);
    void AddProperty(MemberInfo info, Handler get, Handler put);

    // A property backed by a field: std::string (BSTR), int32_t (I4),
    // int16_t (I2), double (R8) or bool (BOOL). `changed` runs after each put.
    template <typename T>
    void AddField(DispId id, const std::string& name, T* field, std::function<void()> changed = {},
                  std::string helpString = {});

    const Entry* Find(DispId id) const;
    const Entry* FindByName(const std::string& name) const;
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

class ObjectSafety;

class DispatchObject : public std::enable_shared_from_this<DispatchObject> {
public:
    DispatchObject();
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;
    virtual ~DispatchObject();

    // kUnknownName when no member has that name. Letter case and the
    // caller's locale do not matter.
    virtual HResult GetIDsOfNames(const std::string& name, DispId* id) const;

    // Results: kOk; kMemberNotFound (no such id, or a kind the member does
    // not offer); kBadParamCount; kTypeMismatch, kOverflow or
    // kParamNotFound from coercing an argument; kException with `error`
    // filled; or what the member's handler returns.
    virtual HResult Invoke(DispId id, unsigned kind, std::vector<Variant>& args, Variant* result,
                           ExceptionInfo* error);

    virtual const DispatchTable& Members() const { return table_; }

    // The scripting-safety interface, when the object offers it.
    virtual ObjectSafety* Safety() { return nullptr; }

    // By name, for containers and tests.
    HResult GetProperty(const std::string& name, Variant* value, ExceptionInfo* error = nullptr);
    HResult PutProperty(const std::string& name, const Variant& value, ExceptionInfo* error = nullptr);
    HResult CallMethod(const std::string& name, std::vector<Variant> args, Variant* result = nullptr,
                       ExceptionInfo* error = nullptr);

protected:
    DispatchTable& table() { return table_; }

private:
    DispatchTable table_;
};

// Dispatch objects alive in this copy of the layer (each module has its own).
long LiveObjectCount();

// ---- field properties ----

template <typename T>
struct FieldType;
template <>
struct FieldType<std::string> {
    static constexpr VarType kType = VarType::BStr;
    static Variant Wrap(const std::string& v) { return Variant::BStr(v); }
    static std::string Unwrap(const Variant& v) { return v.bstr(); }
};
template <>
struct FieldType<int32_t> {
    static constexpr VarType kType = VarType::I4;
    static Variant Wrap(int32_t v) { return Variant::I4(v); }
    static int32_t Unwrap(const Variant& v) { return v.i4(); }
};
template <>
struct FieldType<int16_t> {
    static constexpr VarType kType = VarType::I2;
    static Variant Wrap(int16_t v) { return Variant::I2(v); }
    static int16_t Unwrap(const Variant& v) { return v.i2(); }
};
template <>
struct FieldType<double> {
    static constexpr VarType kType = VarType::R8;
    static Variant Wrap(double v) { return Variant::R8(v); }
    static double Unwrap(const Variant& v) { return v.r8(); }
};
template <>
struct FieldType<bool> {
    static constexpr VarType kType = VarType::Bool;
    static Variant Wrap(bool v) { return Variant::Bool(v); }
    static bool Unwrap(const Variant& v) { return v.IsTrue(); }
};

template <typename T>
void DispatchTable::AddField(DispId id, const std::string& name, T* field, std::function<void()> changed,
                             std::string helpString) {
    MemberInfo info;
    info.id = id;
    info.name = name;
    info.kind = MemberKind::Property;
    info.type = FieldType<T>::kType;
    info.helpString = std::move(helpString);
    AddProperty(
        std::move(info),
        [field](Invocation& call) {
            call.SetResult(FieldType<T>::Wrap(*field));
            return kOk;
        },
        [field, changed](Invocation& call) {
            *field = FieldType<T>::Unwrap(call.Arg(0));
            if (changed) changed();
            return kOk;
        });
}

}  // namespace orvo::com
