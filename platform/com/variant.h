// The value that crosses a dispatch interface: empty, 2- and 4-byte
// integers, double, the dispatch boolean (true is -1), binary-safe strings,
// dispatch references, strings passed by reference, and "missing" for an
// optional argument the caller left out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "platform/com/hresult.h"

namespace orvo::com {

class DispatchObject;

enum class VarType {
    Empty,
    I2,
    I4,
    R8,
    Bool,
    BStr,
    Dispatch,
    Missing,
    Variant,  // a declared parameter or result that takes any value as it comes
};

// The name used in type descriptions and in the container's printed lines.
const char* VarTypeName(VarType type);

using VariantBool = int16_t;
constexpr VariantBool kVariantTrue = -1;
constexpr VariantBool kVariantFalse = 0;

class Variant {
public:
    Variant() = default;

    static Variant I2(int16_t value);
    static Variant I4(int32_t value);
    static Variant R8(double value);
    static Variant Bool(bool value);
    static Variant BStr(std::string value);
    static Variant Dispatch(std::shared_ptr<DispatchObject> object);
    // The caller keeps `target` alive for the call; the callee may write it.
    static Variant ByRefBStr(std::string* target);
    static Variant Missing();

    // The value's type; a by-reference string reports BStr.
    VarType type() const;
    bool IsByRef() const { return std::holds_alternative<std::string*>(value_); }
    bool IsEmpty() const { return type() == VarType::Empty; }
    bool IsMissing() const { return type() == VarType::Missing; }

    // Accessors for the value of exactly that type (no coercion; a wrong type
    // reads as 0, false, "" or null).
    int16_t i2() const;
    int32_t i4() const;
    double r8() const;
    VariantBool boolValue() const;   // -1 or 0
    bool IsTrue() const { return boolValue() != 0; }
    const std::string& bstr() const;  // a by-reference string reads through
    std::string* bstrRef() const;     // the target of a by-reference string, else null
    const std::shared_ptr<DispatchObject>& dispatch() const;

    // A copy that holds the referenced string by value.
    Variant Dereferenced() const;

    bool operator==(const Variant& other) const;

private:
    struct MissingTag {
        bool operator==(const MissingTag&) const { return true; }
    };
    struct BoolTag {
        VariantBool value;
        bool operator==(const BoolTag&) const = default;
    };
    std::variant<std::monostate, int16_t, int32_t, double, BoolTag, std::string, std::shared_ptr<DispatchObject>,
                 std::string*, MissingTag>
        value_;
};

// Coerces `in` to `to` (to Variant copies). Results: kOk, kTypeMismatch (no
// such conversion or text that is not a number or boolean), kOverflow
// (number out of range), kParamNotFound (a missing value). Doubles round to
// integers half to even; booleans become -1/0 and "True"/"False" read back
// without regard to case; empty becomes 0, false and "".
HResult ChangeType(const Variant& in, VarType to, Variant* out);

// One-line text of a value for printing: `I4 5`, `BSTR "a\tb"`, `BOOL true`,
// `EMPTY`, `DISPATCH`, `MISSING`, `R8 1.5`. Strings are escaped (EscapeText).
std::string DescribeVariant(const Variant& value);

// Printable ASCII stays, "\" and '"' are escaped, \n \r \t by name, any
// other byte as \xHH. UnescapeText reverses it; false on a bad escape.
std::string EscapeText(const std::string& text);
bool UnescapeText(const std::string& escaped, std::string* text);

}  // namespace orvo::com
