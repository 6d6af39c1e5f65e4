/*
 * Implements a tagged value type, `Variant`, on top of `std::variant`, along with a bounded array
 * type, `SafeArray`, conversion between value types, and helpers that turn values into text.
 * Factories fill exactly one alternative, and typed accessors read through references without
 * converting. `ChangeType` does every conversion: it strips references and turns the source into a
 * `Wide` number through `NumericValue`. Integer targets are then rounded and range-checked, and
 * other targets are built from their own rules. By-reference variants point at another `Variant`
 * or string, and `SetByRef` writes into that referent. `SafeArray` stores `UI1` elements as raw
 * bytes and every other element type as `Variant` items.
 */
#include "platform/com/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/helpers/text.h"

namespace orvo::com {

namespace {

using text::EqualsNoCase;
using text::Trim;

// Returned by reference from `bstr()` when the variant holds no string, so the caller gets a live
// object rather than a dangling one.
const std::string kEmptyText;
// Returned by reference from `dispatch()` when the variant holds no object.
const std::shared_ptr<DispatchObject> kNullObject;

// A decimal number as text: sign, digits, one point, exponent. No hex, no
// infinity, no NaN: those are not numbers a page means.
bool ParseNumber(const std::string& raw, double* value) {
    const std::string text = Trim(raw, " \t");
    if (text.empty()) return false;
    // The character filter rejects text that `strtod` would otherwise accept, such as "inf", "nan"
    // or "0x1p4", before any parsing.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) return false;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    double parsed = std::strtod(begin, &end);
    // The whole trimmed text must be consumed and the result must be finite. "1e" stops after "1"
    // and fails, and "1e999" overflows to infinity and fails.
    if (end != begin + text.size() || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

std::string FormatDouble(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Exact integers of every integer type travel as long double so that 64-bit
// values keep their last digits.
using Wide = long double;

// Maps each type that has a numeric meaning to a `Wide`, with Empty reading as 0. It returns false
// with `*error` set for Missing (`kParamNotFound`) and for types or text with no number. Both
// `ChangeType` and `SetByRef` rely on these codes.
bool NumericValue(const Variant& in, Wide* value, HResult* error) {
    switch (in.type()) {
        case VarType::Empty: *value = 0; return true;
        case VarType::I2: *value = in.i2(); return true;
        case VarType::I4: *value = in.i4(); return true;
        case VarType::R8: *value = in.r8(); return true;
        case VarType::Bool: *value = in.boolValue(); return true;
        case VarType::I1: *value = in.i1(); return true;
        case VarType::UI1: *value = in.ui1(); return true;
        case VarType::UI2: *value = in.ui2(); return true;
        case VarType::UI4: *value = in.ui4(); return true;
        case VarType::I8: *value = static_cast<Wide>(in.i8()); return true;
        case VarType::UI8: *value = static_cast<Wide>(in.ui8()); return true;
        case VarType::R4: *value = in.r4(); return true;
        // Currency holds ten-thousandths, so a stored 12345 reads as 1.2345.
        case VarType::Cy: *value = static_cast<Wide>(in.cy()) / 10000; return true;
        case VarType::Date: *value = in.date(); return true;
        case VarType::BStr: {
            const std::string& text = in.bstr();
            // Matched case-insensitively after trimming, and true reads as -1, so "TRUE" converted
            // to `I4` gives -1.
            if (EqualsNoCase(Trim(text, " \t"), "true")) {
                *value = -1;
                return true;
            }
            if (EqualsNoCase(Trim(text, " \t"), "false")) {
                *value = 0;
                return true;
            }
            double parsed = 0;
            if (ParseNumber(text, &parsed)) {
                // Whole numbers are read exactly, so large 64-bit values survive.
                const std::string trimmed = Trim(text, " \t");
                long long whole = 0;
                // `from_chars` rejects a leading '+', so it is skipped; `trimmed` is non-empty
                // because `ParseNumber` succeeded. For "-0.5" both exact reads stop at '.', so the
                // double -0.5 is used. "18446744073709551615" overflows `long long` but fits the
                // unsigned read.
                auto [end, ec] = std::from_chars(trimmed.data() + (trimmed[0] == '+'), trimmed.data() + trimmed.size(),
                                                 whole);
                if (ec == std::errc() && end == trimmed.data() + trimmed.size()) {
                    *value = whole;
                } else {
                    unsigned long long big = 0;
                    auto [uend, uec] = std::from_chars(trimmed.data() + (trimmed[0] == '+'),
                                                       trimmed.data() + trimmed.size(), big);
                    *value = (uec == std::errc() && uend == trimmed.data() + trimmed.size()) ? static_cast<Wide>(big)
                                                                                            : parsed;
                }
                return true;
            }
            *error = kTypeMismatch;
            return false;
        }
        case VarType::Missing: *error = kParamNotFound; return false;
        default: *error = kTypeMismatch; return false;
    }
}

// Rounds first and then checks the inclusive bounds, leaving `*out` untouched on failure. For
// `UI1`, 254.5 gives 254, 255.5 gives 256 and so `kOverflow`, and -0.5 gives -0, which passes.
HResult ToInteger(Wide value, Wide low, Wide high, Wide* out) {
    if (!std::isfinite(value)) return kOverflow;
    Wide rounded = std::nearbyint(value);  // the default rounding: half to even
    if (rounded < low || rounded > high) return kOverflow;
    *out = rounded;
    return kOk;
}

// Civil date of an OLE date's day number (days since 1899-12-30).
void CivilFromDays(long long days, int* year, int* month, int* day) {
    long long z = days - 25569 + 719468;  // to days since 1970-01-01, then to the algorithm's era base
    // Eras are 400-year blocks of 146097 days, and the year counted here starts in March so the
    // leap day falls last. Tracing day 0 gives z 693899, era 4, doe 109511, yoe 299, doy 304 and
    // mp 9, hence day 30, month 12, year 1899.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(y + (*month <= 2));
}

// "2026-12-14", or "2026-12-14 13:05:09" when there is a time of day.
std::string FormatDate(double value) {
    // Splits the value into whole days and seconds of the day. For 2.5 that is day 2 and 43200
    // seconds, printed as "1900-01-01 12:00:00".
    double whole = std::floor(value);
    long long seconds = std::llround((value - whole) * 86400.0);
    // For -1.25, ceil gives day -1 and the time is 0.25 of a day forward, 21600 seconds, so the
    // result is "1899-12-29 06:00:00".
    if (value < 0 && whole != value) {
        // Negative dates count the day backwards and the time forwards.
        whole = std::ceil(value);
        seconds = std::llround((whole - value) * 86400.0);
    }
    // Rounding to whole seconds can reach a full day. A fraction of 0.999999999 carries into the
    // next day at midnight.
    if (seconds >= 86400) {
        whole += 1;
        seconds -= 86400;
    }
    int year = 0, month = 0, day = 0;
    CivilFromDays(static_cast<long long>(whole), &year, &month, &day);
    char text[48];
    // Exact midnight prints the date alone.
    if (seconds == 0) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02lld:%02lld:%02lld", year, month, day, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    }
    return text;
}

}  // namespace

namespace {

// Pairs each `VarType` with its upper-case name; the one table serves lookups in both directions.
struct TypeName {
    VarType type;
    const char* name;
};

constexpr TypeName kTypeNames[] = {
    {VarType::Empty, "EMPTY"}, {VarType::I2, "I2"},       {VarType::I4, "I4"},       {VarType::R8, "R8"},
    {VarType::Bool, "BOOL"},   {VarType::BStr, "BSTR"},   {VarType::Dispatch, "DISPATCH"},
    {VarType::Missing, "MISSING"}, {VarType::Variant, "VARIANT"}, {VarType::Null, "NULL"},
    {VarType::I1, "I1"},       {VarType::UI1, "UI1"},     {VarType::UI2, "UI2"},     {VarType::UI4, "UI4"},
    {VarType::I8, "I8"},       {VarType::UI8, "UI8"},     {VarType::R4, "R4"},       {VarType::Cy, "CY"},
    {VarType::Date, "DATE"},   {VarType::Error, "ERROR"}, {VarType::Array, "ARRAY"},
};

}  // namespace

// Linear scan of the table; a type not in the table gives "?".
const char* VarTypeName(VarType type) {
    for (const TypeName& entry : kTypeNames) {
        if (entry.type == type) return entry.name;
    }
    return "?";
}

// Case-insensitive, so "bstr" yields `BStr`; `*type` is left unchanged when nothing matches.
bool ParseVarTypeName(const std::string& name, VarType* type) {
    for (const TypeName& entry : kTypeNames) {
        if (EqualsNoCase(name, entry.name)) {
            *type = entry.type;
            return true;
        }
    }
    return false;
}

// ---- Variant ----

bool Variant::ArrayBox::operator==(const ArrayBox& other) const {
    // A null box equals only another null box; otherwise the arrays' contents are compared.
    if (!array || !other.array) return array == other.array;
    return *array == *other.array;
}

// Defers to `operator=`, so copying and assigning share the same deep-copy rule for arrays.
Variant::Variant(const Variant& other) { *this = other; }

Variant& Variant::operator=(const Variant& other) {
    if (this == &other) return *this;
    // `ArrayBox` owns its `SafeArray` through a `unique_ptr`, so a copy gets its own `SafeArray`,
    // and two variants never share array storage.
    if (const ArrayBox* box = std::get_if<ArrayBox>(&other.value_)) {
        value_ = ArrayBox{box->array ? std::make_unique<SafeArray>(*box->array) : nullptr};
    } else {
        std::visit(
            [this](const auto& held) {
                using T = std::decay_t<decltype(held)>;
                // `if constexpr` keeps `ArrayBox` out of this assignment because its `unique_ptr`
                // cannot be copied; that case was handled above.
                if constexpr (!std::is_same_v<T, ArrayBox>) value_ = held;
            },
            other.value_);
    }
    return *this;
}

Variant::~Variant() = default;

// A default `Variant` is Empty, and each factory sets exactly one alternative of `value_`.
Variant Variant::I2(int16_t value) {
    Variant v;
    v.value_ = value;
    return v;
}
Variant Variant::I4(int32_t value) {
    Variant v;
    v.value_ = value;
    return v;
}
Variant Variant::R8(double value) {
    Variant v;
    v.value_ = value;
    return v;
}
Variant Variant::Bool(bool value) {
    Variant v;
    // Booleans are stored as a `BoolTag` holding `kVariantTrue` or `kVariantFalse`, not as a C++
    // `bool`.
    v.value_ = BoolTag{value ? kVariantTrue : kVariantFalse};
    return v;
}
Variant Variant::BStr(std::string value) {
    Variant v;
    v.value_ = std::move(value);
    return v;
}
Variant Variant::Dispatch(std::shared_ptr<DispatchObject> object) {
    Variant v;
    v.value_ = std::move(object);
    return v;
}
Variant Variant::Null() {
    Variant v;
    v.value_ = NullTag{};
    return v;
}
// Less common types share the `Scalar` alternative: a type tag, an integer slot and a real slot,
// with the unused slot set to 0.
Variant Variant::MakeScalar(VarType type, int64_t integer, double real) {
    Variant v;
    v.value_ = Scalar{type, integer, real};
    return v;
}
Variant Variant::I1(int8_t value) { return MakeScalar(VarType::I1, value, 0); }
Variant Variant::UI1(uint8_t value) { return MakeScalar(VarType::UI1, value, 0); }
Variant Variant::UI2(uint16_t value) { return MakeScalar(VarType::UI2, value, 0); }
Variant Variant::UI4(uint32_t value) { return MakeScalar(VarType::UI4, value, 0); }
Variant Variant::I8(int64_t value) { return MakeScalar(VarType::I8, value, 0); }
// `UI8` keeps its bit pattern in the signed slot, and `ui8()` casts it back, so the largest
// `uint64_t` round-trips.
Variant Variant::UI8(uint64_t value) { return MakeScalar(VarType::UI8, static_cast<int64_t>(value), 0); }
Variant Variant::R4(float value) { return MakeScalar(VarType::R4, 0, value); }
// Takes ten-thousandths: `Cy(12345)` stands for 1.2345.
Variant Variant::Cy(int64_t tenThousandths) { return MakeScalar(VarType::Cy, tenThousandths, 0); }
Variant Variant::Date(double days) { return MakeScalar(VarType::Date, 0, days); }
Variant Variant::Error(int32_t code) { return MakeScalar(VarType::Error, code, 0); }
Variant Variant::Array(SafeArray array) {
    Variant v;
    v.value_ = ArrayBox{std::make_unique<SafeArray>(std::move(array))};
    return v;
}
// A null target leaves the result Empty rather than a reference.
Variant Variant::ByRefBStr(std::string* target) {
    Variant v;
    if (target) v.value_ = target;
    return v;
}
// With `anyType`, `SetByRef` replaces the target outright; without it, values are converted to the
// target's current type.
Variant Variant::ByRef(Variant* target, bool anyType) {
    Variant v;
    if (target) v.value_ = RefTag{target, anyType};
    return v;
}
Variant Variant::Missing() {
    Variant v;
    v.value_ = MissingTag{};
    return v;
}

// Follows `RefTag` links until it reaches a variant that is not a `RefTag`. String-pointer
// references stop here, and `bstr()` reads through those itself.
const Variant& Variant::Resolved() const {
    if (const RefTag* ref = std::get_if<RefTag>(&value_)) return ref->target->Resolved();
    return *this;
}

// True for both reference forms: a string pointer or a `RefTag`.
bool Variant::IsByRef() const {
    return std::holds_alternative<std::string*>(value_) || std::holds_alternative<RefTag>(value_);
}

// The indices follow the declaration order of `value_`'s alternatives. Index 7, the string-pointer
// reference, reports `BStr`, and index 10 reports the tag stored in its `Scalar`.
VarType Variant::type() const {
    const Variant& v = Resolved();
    switch (v.value_.index()) {
        case 0: return VarType::Empty;
        case 1: return VarType::I2;
        case 2: return VarType::I4;
        case 3: return VarType::R8;
        case 4: return VarType::Bool;
        case 5: return VarType::BStr;
        case 6: return VarType::Dispatch;
        case 7: return VarType::BStr;
        case 8: return VarType::Missing;
        case 9: return VarType::Null;
        case 10: return std::get<Scalar>(v.value_).type;
        case 11: return VarType::Array;
        default: return VarType::Empty;
    }
}

// The typed accessors read through references but never convert: `i2()` on an `I4` variant returns
// 0. Use `ChangeType` to convert.
int16_t Variant::i2() const {
    const int16_t* v = std::get_if<int16_t>(&Resolved().value_);
    return v ? *v : 0;
}
int32_t Variant::i4() const {
    const int32_t* v = std::get_if<int32_t>(&Resolved().value_);
    return v ? *v : 0;
}
double Variant::r8() const {
    const double* v = std::get_if<double>(&Resolved().value_);
    return v ? *v : 0.0;
}
VariantBool Variant::boolValue() const {
    const BoolTag* v = std::get_if<BoolTag>(&Resolved().value_);
    return v ? v->value : kVariantFalse;
}
// After resolving `RefTag` links, returns either the owned string or the string behind a string
// pointer.
const std::string& Variant::bstr() const {
    const Variant& r = Resolved();
    if (const std::string* v = std::get_if<std::string>(&r.value_)) return *v;
    if (std::string* const* ref = std::get_if<std::string*>(&r.value_)) return **ref;
    return kEmptyText;
}
// Looks only at this variant's own value and one `RefTag` level, giving a pointer into the
// target's string for in-place edits. It returns null otherwise, including when the target holds
// no string.
std::string* Variant::bstrRef() const {
    std::string* const* ref = std::get_if<std::string*>(&value_);
    if (ref) return *ref;
    if (const RefTag* tag = std::get_if<RefTag>(&value_)) {
        return const_cast<std::string*>(std::get_if<std::string>(&tag->target->value_));
    }
    return nullptr;
}
const std::shared_ptr<DispatchObject>& Variant::dispatch() const {
    const auto* v = std::get_if<std::shared_ptr<DispatchObject>>(&Resolved().value_);
    return v ? *v : kNullObject;
}

// Each generated accessor checks the `Scalar`'s tag, so `i8()` on a `UI8` returns 0 rather than
// reinterpreting the bits.
#define ORVO_SCALAR_ACCESSOR(Name, T, Kind, Field)                          \
    T Variant::Name() const {                                               \
        const Scalar* v = std::get_if<Scalar>(&Resolved().value_);          \
        return v && v->type == VarType::Kind ? static_cast<T>(v->Field) : T{}; \
    }
ORVO_SCALAR_ACCESSOR(i1, int8_t, I1, integer)
ORVO_SCALAR_ACCESSOR(ui1, uint8_t, UI1, integer)
ORVO_SCALAR_ACCESSOR(ui2, uint16_t, UI2, integer)
ORVO_SCALAR_ACCESSOR(ui4, uint32_t, UI4, integer)
ORVO_SCALAR_ACCESSOR(i8, int64_t, I8, integer)
ORVO_SCALAR_ACCESSOR(ui8, uint64_t, UI8, integer)
ORVO_SCALAR_ACCESSOR(r4, float, R4, real)
ORVO_SCALAR_ACCESSOR(cy, int64_t, Cy, integer)
ORVO_SCALAR_ACCESSOR(date, double, Date, real)
ORVO_SCALAR_ACCESSOR(error, int32_t, Error, integer)
#undef ORVO_SCALAR_ACCESSOR

const SafeArray* Variant::array() const {
    const ArrayBox* box = std::get_if<ArrayBox>(&Resolved().value_);
    return box ? box->array.get() : nullptr;
}

// The `const_cast` lets a reference variant hand out its target's array, so a `Put` through it
// changes the referenced variant.
SafeArray* Variant::mutableArray() {
    Variant& target = const_cast<Variant&>(Resolved());
    ArrayBox* box = std::get_if<ArrayBox>(&target.value_);
    return box ? box->array.get() : nullptr;
}

Variant* Variant::refTarget() const {
    const RefTag* ref = std::get_if<RefTag>(&value_);
    return ref ? ref->target : nullptr;
}

bool Variant::IsAnyTypeRef() const {
    const RefTag* ref = std::get_if<RefTag>(&value_);
    return ref && ref->anyType;
}

// Writes `value` into whatever this variant refers to; it is `const` because only the referent
// changes. On any failure the referent is left as it was, and a non-reference variant gives
// `kTypeMismatch`.
HResult Variant::SetByRef(const Variant& value) const {
    if (std::string* const* text = std::get_if<std::string*>(&value_)) {
        Variant converted;
        // A string-pointer reference accepts anything that converts to text; `I4` 42 stores "42".
        HResult hr = ChangeType(value, VarType::BStr, &converted);
        if (Succeeded(hr)) **text = converted.bstr();
        return hr;
    }
    const RefTag* ref = std::get_if<RefTag>(&value_);
    if (!ref) return kTypeMismatch;
    if (ref->anyType) {
        *ref->target = value.Dereferenced();
        return kOk;
    }
    // A typed reference keeps the target's type. A target holding `I2` given `BStr` "40000" fails
    // with overflow and stays unchanged.
    VarType to = ref->target->type();
    Variant converted;
    HResult hr = kOk;
    if (to == VarType::Array) {
        const SafeArray* given = value.array();
        const SafeArray* held = ref->target->array();
        // Arrays are not converted: both sides must be arrays, and their element types must match
        // unless the held array takes `Variant` elements.
        if (!given || !held || (held->elementType() != given->elementType() && held->elementType() != VarType::Variant)) {
            return kTypeMismatch;
        }
        converted = value.Dereferenced();
    } else {
        hr = ChangeType(value, to, &converted);
    }
    if (Succeeded(hr)) *ref->target = converted;
    return hr;
}

// Returns a copy detached from any referent; a string pointer becomes an owned `BStr`.
Variant Variant::Dereferenced() const {
    if (std::string* const* text = std::get_if<std::string*>(&value_)) return BStr(**text);
    if (std::holds_alternative<RefTag>(value_)) return Resolved();
    return *this;
}

bool Variant::operator==(const Variant& other) const {
    // References compare by the values they reach. Otherwise both the alternative and the value
    // must match, so `I2(1)` differs from `I4(1)`.
    if (IsByRef() || other.IsByRef()) return Dereferenced() == other.Dereferenced();
    return value_ == other.value_;
}

// ---- SafeArray ----

SafeArray::SafeArray(VarType elementType, int32_t lowerBound, size_t count)
    : elementType_(elementType), lower_(lowerBound) {
    // `UI1` arrays live as raw bytes in `bytes_` and all others as `Variant`s in `items_`; only
    // one of the two is filled for a given element type.
    if (elementType_ == VarType::UI1) {
        bytes_.assign(count, '\0');
    } else {
        Variant blank;
        // The blank is the element type's zero value: `I4` 0, `BStr` "", `Bool` false. `Variant`
        // elements stay Empty, and if the conversion fails the blank also stays Empty.
        if (elementType_ != VarType::Variant) ChangeType(Variant(), elementType_, &blank);
        items_.assign(count, blank);
    }
}

SafeArray SafeArray::Bytes(std::string bytes, int32_t lowerBound) {
    // Built with zero elements, then it takes over the given string as its bytes.
    SafeArray array(VarType::UI1, lowerBound, 0);
    array.bytes_ = std::move(bytes);
    return array;
}

SafeArray SafeArray::Strings(const std::vector<std::string>& strings, int32_t lowerBound) {
    SafeArray array(VarType::BStr, lowerBound, 0);
    for (const std::string& text : strings) array.items_.push_back(Variant::BStr(text));
    return array;
}

SafeArray SafeArray::Variants(std::vector<Variant> items, int32_t lowerBound) {
    SafeArray array(VarType::Variant, lowerBound, 0);
    // Stores dereferenced copies, so no element refers to a variant outside the array.
    for (Variant& item : items) array.items_.push_back(item.Dereferenced());
    return array;
}

size_t SafeArray::Count() const { return elementType_ == VarType::UI1 ? bytes_.size() : items_.size(); }

HResult SafeArray::Get(int32_t index, Variant* value) const {
    // The offset is computed in 64 bits so that index minus lower bound cannot overflow. With
    // lower bound 1 and 3 elements, indices 1 to 3 are valid, while 0 and 4 give `kBadIndex`.
    int64_t offset = static_cast<int64_t>(index) - lower_;
    if (offset < 0 || static_cast<uint64_t>(offset) >= Count()) return kBadIndex;
    if (elementType_ == VarType::UI1) {
        *value = Variant::UI1(static_cast<uint8_t>(bytes_[static_cast<size_t>(offset)]));
    } else {
        *value = items_[static_cast<size_t>(offset)];
    }
    return kOk;
}

HResult SafeArray::Put(int32_t index, const Variant& value) {
    int64_t offset = static_cast<int64_t>(index) - lower_;
    if (offset < 0 || static_cast<uint64_t>(offset) >= Count()) return kBadIndex;
    Variant converted;
    // Converts to the element type first. `Variant` arrays accept any value, while an `I2` array
    // given "70000" returns `kOverflow` and keeps the old element.
    HResult hr = ChangeType(value, elementType_, &converted);
    if (Failed(hr)) return hr;
    if (elementType_ == VarType::UI1) {
        bytes_[static_cast<size_t>(offset)] = static_cast<char>(converted.ui1());
    } else {
        items_[static_cast<size_t>(offset)] = converted;
    }
    return kOk;
}

void SafeArray::Redim(int32_t lowerBound, size_t count) {
    // Elements keep their positions: changing the lower bound does not shift contents. Growing
    // appends blanks and shrinking drops the tail.
    lower_ = lowerBound;
    if (elementType_ == VarType::UI1) {
        bytes_.resize(count, '\0');
        return;
    }
    Variant blank;
    if (elementType_ != VarType::Variant) ChangeType(Variant(), elementType_, &blank);
    items_.resize(count, blank);
}

std::vector<std::string> SafeArray::ToStrings() const {
    std::vector<std::string> strings;
    for (size_t i = 0; i < Count(); ++i) {
        Variant item;
        Variant text;
        Get(lower_ + static_cast<int32_t>(i), &item);
        // Elements that cannot become text, such as `Dispatch` or `Null`, give empty strings, so
        // the result always has `Count()` entries.
        strings.push_back(Succeeded(ChangeType(item, VarType::BStr, &text)) ? text.bstr() : std::string());
    }
    return strings;
}

bool SafeArray::operator==(const SafeArray& other) const {
    // Comparing both stores is enough because the unused store stays empty for the element type.
    return elementType_ == other.elementType_ && lower_ == other.lower_ && bytes_ == other.bytes_ &&
           items_ == other.items_;
}

// ---- coercion ----

namespace {

// Inclusive bounds for one integer type, checked after rounding.
struct Range {
    VarType type;
    Wide low;
    Wide high;
};

constexpr Range kIntegerRanges[] = {
    {VarType::I1, -128.0L, 127.0L},
    {VarType::UI1, 0.0L, 255.0L},
    {VarType::I2, -32768.0L, 32767.0L},
    {VarType::UI2, 0.0L, 65535.0L},
    {VarType::I4, -2147483648.0L, 2147483647.0L},
    {VarType::UI4, 0.0L, 4294967295.0L},
    {VarType::I8, -9223372036854775808.0L, 9223372036854775807.0L},
    {VarType::UI8, 0.0L, 18446744073709551615.0L},
};

// The value is already rounded and in range for `type`, so each cast keeps it; the default branch
// serves `UI8`.
Variant MakeInteger(VarType type, Wide value) {
    switch (type) {
        case VarType::I1: return Variant::I1(static_cast<int8_t>(value));
        case VarType::UI1: return Variant::UI1(static_cast<uint8_t>(value));
        case VarType::I2: return Variant::I2(static_cast<int16_t>(value));
        case VarType::UI2: return Variant::UI2(static_cast<uint16_t>(value));
        case VarType::I4: return Variant::I4(static_cast<int32_t>(value));
        case VarType::UI4: return Variant::UI4(static_cast<uint32_t>(value));
        case VarType::I8: return Variant::I8(static_cast<int64_t>(value));
        default: return Variant::UI8(static_cast<uint64_t>(value));
    }
}

// An empty result marks a non-integer type, which `ChangeType` treats as a mismatch.
std::string IntegerText(const Variant& in) {
    switch (in.type()) {
        case VarType::I1: return std::to_string(in.i1());
        case VarType::UI1: return std::to_string(in.ui1());
        case VarType::I2: return std::to_string(in.i2());
        case VarType::UI2: return std::to_string(in.ui2());
        case VarType::I4: return std::to_string(in.i4());
        case VarType::UI4: return std::to_string(in.ui4());
        case VarType::I8: return std::to_string(in.i8());
        case VarType::UI8: return std::to_string(in.ui8());
        default: return std::string();
    }
}

std::string CurrencyText(int64_t cy) {
    std::string sign = cy < 0 ? "-" : "";
    // Negating in unsigned arithmetic gives the most negative value its magnitude. -12340 becomes
    // "-1.234" after trailing zeros are dropped, and 50000 becomes "5".
    uint64_t magnitude = cy < 0 ? 0 - static_cast<uint64_t>(cy) : static_cast<uint64_t>(cy);
    std::string text = sign + std::to_string(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04llu", static_cast<unsigned long long>(fraction));
        std::string tail = digits;
        while (tail.back() == '0') tail.pop_back();
        text += "." + tail;
    }
    return text;
}

}  // namespace

// Strips references, then checks the special source types before the target-specific rules. `*out`
// is written only when `kOk` is returned.
HResult ChangeType(const Variant& source, VarType to, Variant* out) {
    const Variant in = source.Dereferenced();
    const VarType from = in.type();
    // Converting to `Variant`, or to the type already held, returns the dereferenced copy.
    if (to == VarType::Variant || to == from) {
        *out = in;
        return kOk;
    }
    if (from == VarType::Missing) return kParamNotFound;
    // These sources never convert, not even to text.
    if (from == VarType::Dispatch || from == VarType::Null || from == VarType::Error) return kTypeMismatch;
    if (from == VarType::Array) {
        // A byte array reads as the string of its bytes.
        if (to == VarType::BStr && in.array()->elementType() == VarType::UI1) {
            *out = Variant::BStr(in.array()->bytes());
            return kOk;
        }
        return kTypeMismatch;
    }
    HResult error = kTypeMismatch;
    Wide number = 0;
    // Integer targets go through their range: `BStr` "2.5" to `I2` gives 2, "3.5" gives 4, and
    // "abc" fails with the mismatch from `NumericValue`.
    for (const Range& range : kIntegerRanges) {
        if (range.type != to) continue;
        if (!NumericValue(in, &number, &error)) return error;
        Wide integer = 0;
        HResult hr = ToInteger(number, range.low, range.high, &integer);
        if (Failed(hr)) return hr;
        *out = MakeInteger(to, integer);
        return kOk;
    }
    switch (to) {
        case VarType::Empty:
            *out = Variant();
            return kOk;
        case VarType::R8:
        case VarType::Date:
            if (!NumericValue(in, &number, &error)) return error;
            *out = to == VarType::R8 ? Variant::R8(static_cast<double>(number)) : Variant::Date(static_cast<double>(number));
            return kOk;
        case VarType::R4:
            if (!NumericValue(in, &number, &error)) return error;
            // Casting a value beyond `float`'s range is undefined, so it is checked first; 1e39
            // gives `kOverflow`.
            if (std::fabs(number) > std::numeric_limits<float>::max()) return kOverflow;
            *out = Variant::R4(static_cast<float>(number));
            return kOk;
        case VarType::Cy: {
            if (!NumericValue(in, &number, &error)) return error;
            Wide scaled = 0;
            // `R8` 1.23456 scales to 12345.6 and rounds to a stored 12346, within the `int64_t`
            // bounds.
            HResult hr = ToInteger(number * 10000, -9223372036854775808.0L, 9223372036854775807.0L, &scaled);
            if (Failed(hr)) return hr;
            *out = Variant::Cy(static_cast<int64_t>(scaled));
            return kOk;
        }
        case VarType::Bool:
            if (!NumericValue(in, &number, &error)) return error;
            *out = Variant::Bool(number != 0);
            return kOk;
        case VarType::BStr:
            switch (from) {
                case VarType::Empty: *out = Variant::BStr(""); return kOk;
                case VarType::R8: *out = Variant::BStr(FormatDouble(in.r8())); return kOk;
                case VarType::R4: {
                    char buffer[32];
                    // Formatting the `float` itself gives its shortest text, so `R4` 0.1 prints
                    // "0.1" rather than the digits of its double widening.
                    auto result = std::to_chars(buffer, buffer + sizeof buffer, in.r4());
                    *out = Variant::BStr(std::string(buffer, result.ptr));
                    return kOk;
                }
                case VarType::Cy: *out = Variant::BStr(CurrencyText(in.cy())); return kOk;
                case VarType::Date: *out = Variant::BStr(FormatDate(in.date())); return kOk;
                case VarType::Bool: *out = Variant::BStr(in.IsTrue() ? "True" : "False"); return kOk;
                default: {
                    std::string text = IntegerText(in);
                    if (text.empty()) return kTypeMismatch;
                    *out = Variant::BStr(text);
                    return kOk;
                }
            }
        case VarType::Dispatch:
            // Only Empty converts to a `Dispatch`, yielding a null object.
            if (from == VarType::Empty) {
                *out = Variant::Dispatch(nullptr);
                return kOk;
            }
            return kTypeMismatch;
        case VarType::Array:
            // A string becomes a `UI1` array of its bytes, the reverse of the byte-array-to-`BStr`
            // rule above.
            if (from == VarType::BStr) {
                *out = Variant::Array(SafeArray::Bytes(in.bstr()));
                return kOk;
            }
            return kTypeMismatch;
        default:
            break;
    }
    return kTypeMismatch;
}

// Builds one line of text naming the type and value, with a "BYREF " prefix for references and
// strings escaped by `EscapeText`.
std::string DescribeVariant(const Variant& value) {
    std::string text = value.IsByRef() ? "BYREF " : "";
    switch (value.type()) {
        case VarType::Empty: return text + "EMPTY";
        case VarType::Null: return text + "NULL";
        case VarType::R8: return text + "R8 " + FormatDouble(value.r8());
        case VarType::Bool: return text + (value.IsTrue() ? "BOOL true" : "BOOL false");
        case VarType::BStr: return text + "BSTR \"" + EscapeText(value.bstr()) + "\"";
        case VarType::Dispatch: return text + (value.dispatch() ? "DISPATCH" : "DISPATCH null");
        case VarType::Missing: return text + "MISSING";
        case VarType::Error: return text + "ERROR " + FormatResult(value.error());
        case VarType::Array: {
            const SafeArray* array = value.array();
            text += std::string(VarTypeName(array->elementType())) + "[" + std::to_string(array->lowerBound()) + ".." +
                    std::to_string(array->upperBound()) + "]";
            // Byte arrays print as lowercase hex pairs; a byte of 0xAB prints "ab".
            if (array->elementType() == VarType::UI1) {
                static const char kHex[] = "0123456789abcdef";
                text += " ";
                for (unsigned char c : array->bytes()) {
                    text += kHex[c >> 4];
                    text += kHex[c & 15];
                }
                return text;
            }
            text += " {";
            // Other arrays list each element, described recursively.
            for (size_t i = 0; i < array->Count(); ++i) {
                Variant item;
                array->Get(array->lowerBound() + static_cast<int32_t>(i), &item);
                text += (i ? ", " : "") + DescribeVariant(item);
            }
            return text + "}";
        }
        case VarType::Variant: return text + "?";
        // The remaining numeric types print their name and their `BStr` conversion, such as "I4
        // 42".
        default: {
            Variant asText;
            ChangeType(value, VarType::BStr, &asText);
            return text + VarTypeName(value.type()) + " " + asText.bstr();
        }
    }
}

// Backslash, quote, newline, carriage return and tab get letter escapes. Bytes outside 0x20–0x7E
// become `\xHH` in uppercase, so 0x07 gives "\x07". `UnescapeText` reverses every one of these.
std::string EscapeText(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    out += static_cast<char>(c);
                } else {
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                }
        }
    }
    return out;
}

// Writes `*text` only on success. It fails on a trailing backslash, an unknown escape letter, or
// `\x` without two hex digits after it; hex digits may be either case.
bool UnescapeText(const std::string& escaped, std::string* text) {
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= escaped.size()) return false;
        switch (escaped[i]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                // Both digit positions, i+1 and i+2, must lie inside the text.
                if (i + 2 >= escaped.size()) return false;
                int value = 0;
                for (int k = 1; k <= 2; ++k) {
                    char h = escaped[i + k];
                    int digit = (h >= '0' && h <= '9')   ? h - '0'
                                : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                                : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                         : -1;
                    if (digit < 0) return false;
                    value = value * 16 + digit;
                }
                out += static_cast<char>(value);
                // Skips the two digits; the loop's increment then moves past the last one.
                i += 2;
                break;
            }
            default: return false;
        }
    }
    *text = std::move(out);
    return true;
}

}  // namespace orvo::com
