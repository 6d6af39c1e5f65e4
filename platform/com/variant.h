// The value that crosses a dispatch interface: empty, null, the integer
// types of one to eight bytes, single and double, currency, date, the
// dispatch boolean (true is -1), binary-safe strings, error codes, dispatch
// references, one-dimensional arrays with their bounds, values passed by
// reference, and "missing" for an optional argument the caller left out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/com/hresult.h"

namespace orvo::com {

class DispatchObject;
class SafeArray;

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
    Null,
    I1,
    UI1,
    UI2,
    UI4,
    I8,
    UI8,
    R4,
    Cy,     // currency: a 64-bit count of ten-thousandths
    Date,   // days since 30 December 1899, the fraction the time of day
    Error,  // an error code as a value
    Array,  // one dimension; the element type travels with the array
};

// The name used in type descriptions and in the container's printed lines.
const char* VarTypeName(VarType type);
// The inverse of VarTypeName for the scalar names ("UI1", "CY", ...).
bool ParseVarTypeName(const std::string& name, VarType* type);

using VariantBool = int16_t;
constexpr VariantBool kVariantTrue = -1;
constexpr VariantBool kVariantFalse = 0;

class Variant {
public:
    Variant() = default;
    Variant(const Variant& other);
    Variant& operator=(const Variant& other);
    Variant(Variant&&) noexcept = default;
    Variant& operator=(Variant&&) noexcept = default;
    ~Variant();

    static Variant I2(int16_t value);
    static Variant I4(int32_t value);
    static Variant R8(double value);
    static Variant Bool(bool value);
    static Variant BStr(std::string value);
    static Variant Dispatch(std::shared_ptr<DispatchObject> object);
    static Variant Null();
    static Variant I1(int8_t value);
    static Variant UI1(uint8_t value);
    static Variant UI2(uint16_t value);
    static Variant UI4(uint32_t value);
    static Variant I8(int64_t value);
    static Variant UI8(uint64_t value);
    static Variant R4(float value);
    static Variant Cy(int64_t tenThousandths);
    static Variant Date(double days);
    static Variant Error(int32_t code);
    static Variant Array(SafeArray array);
    // The caller keeps `target` alive for the call; the callee may write it.
    static Variant ByRefBStr(std::string* target);
    // A reference to a value of the target's type (the callee's writes keep
    // that type), or, with anyType, a reference to a variant that may take
    // any value.
    static Variant ByRef(Variant* target, bool anyType = false);
    static Variant Missing();

    // The value's type; a reference reports the type of what it refers to.
    VarType type() const;
    bool IsByRef() const;
    bool IsEmpty() const { return type() == VarType::Empty; }
    bool IsMissing() const { return type() == VarType::Missing; }

    // Accessors for the value of exactly that type (no coercion; a wrong type
    // reads as 0, false, "" or null). References read through.
    int16_t i2() const;
    int32_t i4() const;
    double r8() const;
    VariantBool boolValue() const;   // -1 or 0
    bool IsTrue() const { return boolValue() != 0; }
    const std::string& bstr() const;
    std::string* bstrRef() const;     // the target of a by-reference string, else null
    const std::shared_ptr<DispatchObject>& dispatch() const;
    int8_t i1() const;
    uint8_t ui1() const;
    uint16_t ui2() const;
    uint32_t ui4() const;
    int64_t i8() const;
    uint64_t ui8() const;
    float r4() const;
    int64_t cy() const;
    double date() const;
    int32_t error() const;
    const SafeArray* array() const;  // null when not an array
    SafeArray* mutableArray();       // writes through a reference too

    // The target of a reference made by ByRef, else null.
    Variant* refTarget() const;
    bool IsAnyTypeRef() const;
    // Writes through a reference: the value is coerced to the referenced
    // type (taken as it is for an any-type reference). kTypeMismatch for a
    // value that is not a reference.
    HResult SetByRef(const Variant& value) const;

    // A copy that holds the referenced value itself.
    Variant Dereferenced() const;

    bool operator==(const Variant& other) const;

private:
    struct MissingTag {
        bool operator==(const MissingTag&) const { return true; }
    };
    struct NullTag {
        bool operator==(const NullTag&) const { return true; }
    };
    struct BoolTag {
        VariantBool value;
        bool operator==(const BoolTag&) const = default;
    };
    // The scalars beyond the first few: their type and their bits.
    struct Scalar {
        VarType type;
        int64_t integer;
        double real;
        bool operator==(const Scalar&) const = default;
    };
    struct ArrayBox {
        std::unique_ptr<SafeArray> array;
        bool operator==(const ArrayBox& other) const;
    };
    struct RefTag {
        Variant* target;
        bool anyType;
        bool operator==(const RefTag&) const = default;
    };
    static Variant MakeScalar(VarType type, int64_t integer, double real);
    const Variant& Resolved() const;

    std::variant<std::monostate, int16_t, int32_t, double, BoolTag, std::string, std::shared_ptr<DispatchObject>,
                 std::string*, MissingTag, NullTag, Scalar, ArrayBox, RefTag>
        value_;
};

// A one-dimensional array with its lower bound, of one element type. Byte
// arrays keep their bytes in one string; other elements are variants of the
// element type (of any type for a variant array).
class SafeArray {
public:
    SafeArray() = default;
    SafeArray(VarType elementType, int32_t lowerBound, size_t count);
    static SafeArray Bytes(std::string bytes, int32_t lowerBound = 0);
    static SafeArray Strings(const std::vector<std::string>& strings, int32_t lowerBound = 0);
    static SafeArray Variants(std::vector<Variant> items, int32_t lowerBound = 0);

    VarType elementType() const { return elementType_; }
    int32_t lowerBound() const { return lower_; }
    int32_t upperBound() const { return lower_ + static_cast<int32_t>(Count()) - 1; }
    size_t Count() const;

    // kBadIndex outside the bounds.
    HResult Get(int32_t index, Variant* value) const;
    // The value is coerced to the element type; kBadIndex outside the bounds.
    HResult Put(int32_t index, const Variant& value);
    // New bounds, keeping the elements that stay inside (ReDim Preserve).
    void Redim(int32_t lowerBound, size_t count);

    const std::string& bytes() const { return bytes_; }  // byte arrays
    std::vector<std::string> ToStrings() const;           // every element as text where it converts

    bool operator==(const SafeArray& other) const;

private:
    VarType elementType_ = VarType::Variant;
    int32_t lower_ = 0;
    std::string bytes_;
    std::vector<Variant> items_;
};

// Coerces `in` to `to` (to Variant copies). Results: kOk, kTypeMismatch (no
// such conversion or text that is not a number or boolean), kOverflow
// (number out of range), kParamNotFound (a missing value). Doubles round to
// integers half to even; booleans become -1/0 and "True"/"False" read back
// without regard to case; empty becomes 0, false and ""; null converts to
// nothing but a variant. A byte array and a string convert into each other
// byte for byte.
HResult ChangeType(const Variant& in, VarType to, Variant* out);

// One-line text of a value for printing: `I4 5`, `BSTR "a\tb"`, `BOOL true`,
// `EMPTY`, `DISPATCH`, `MISSING`, `R8 1.5`, `UI1[0..2] 0a0b0c`,
// `BSTR[1..2] {"a", "b"}`. Strings are escaped (EscapeText).
std::string DescribeVariant(const Variant& value);

// Printable ASCII stays, "\" and '"' are escaped, \n \r \t by name, any
// other byte as \xHH. UnescapeText reverses it; false on a bad escape.
std::string EscapeText(const std::string& text);
bool UnescapeText(const std::string& escaped, std::string* text);

}  // namespace orvo::com
