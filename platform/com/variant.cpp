#include "platform/com/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace orvo::com {

namespace {

const std::string kEmptyText;
const std::shared_ptr<DispatchObject> kNullObject;

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool EqualsFolded(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// A decimal number as text: sign, digits, one point, exponent. No hex, no
// infinity, no NaN: those are not numbers a page means.
bool ParseNumber(const std::string& raw, double* value) {
    const std::string text = Trim(raw);
    if (text.empty()) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) return false;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    double parsed = std::strtod(begin, &end);
    if (end != begin + text.size() || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

HResult ToInteger(double value, double low, double high, long long* out) {
    if (!std::isfinite(value)) return kOverflow;
    double rounded = std::nearbyint(value);  // the default rounding: half to even
    if (rounded < low || rounded > high) return kOverflow;
    *out = static_cast<long long>(rounded);
    return kOk;
}

std::string FormatDouble(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The value as a double when it is numeric (or boolean or empty).
bool NumericValue(const Variant& in, double* value, HResult* error) {
    switch (in.type()) {
        case VarType::Empty: *value = 0; return true;
        case VarType::I2: *value = in.i2(); return true;
        case VarType::I4: *value = in.i4(); return true;
        case VarType::R8: *value = in.r8(); return true;
        case VarType::Bool: *value = in.boolValue(); return true;
        case VarType::BStr: {
            const std::string& text = in.bstr();
            if (EqualsFolded(Trim(text), "true")) {
                *value = -1;
                return true;
            }
            if (EqualsFolded(Trim(text), "false")) {
                *value = 0;
                return true;
            }
            if (ParseNumber(text, value)) return true;
            *error = kTypeMismatch;
            return false;
        }
        case VarType::Missing: *error = kParamNotFound; return false;
        default: *error = kTypeMismatch; return false;
    }
}

}  // namespace

const char* VarTypeName(VarType type) {
    switch (type) {
        case VarType::Empty: return "EMPTY";
        case VarType::I2: return "I2";
        case VarType::I4: return "I4";
        case VarType::R8: return "R8";
        case VarType::Bool: return "BOOL";
        case VarType::BStr: return "BSTR";
        case VarType::Dispatch: return "DISPATCH";
        case VarType::Missing: return "MISSING";
        case VarType::Variant: return "VARIANT";
    }
    return "?";
}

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
Variant Variant::ByRefBStr(std::string* target) {
    Variant v;
    if (target) v.value_ = target;
    return v;
}
Variant Variant::Missing() {
    Variant v;
    v.value_ = MissingTag{};
    return v;
}

VarType Variant::type() const {
    switch (value_.index()) {
        case 0: return VarType::Empty;
        case 1: return VarType::I2;
        case 2: return VarType::I4;
        case 3: return VarType::R8;
        case 4: return VarType::Bool;
        case 5: return VarType::BStr;
        case 6: return VarType::Dispatch;
        case 7: return VarType::BStr;
        default: return VarType::Missing;
    }
}

int16_t Variant::i2() const {
    const int16_t* v = std::get_if<int16_t>(&value_);
    return v ? *v : 0;
}
int32_t Variant::i4() const {
    const int32_t* v = std::get_if<int32_t>(&value_);
    return v ? *v : 0;
}
double Variant::r8() const {
    const double* v = std::get_if<double>(&value_);
    return v ? *v : 0.0;
}
VariantBool Variant::boolValue() const {
    const BoolTag* v = std::get_if<BoolTag>(&value_);
    return v ? v->value : kVariantFalse;
}
const std::string& Variant::bstr() const {
    if (const std::string* v = std::get_if<std::string>(&value_)) return *v;
    if (std::string* const* ref = std::get_if<std::string*>(&value_)) return **ref;
    return kEmptyText;
}
std::string* Variant::bstrRef() const {
    std::string* const* ref = std::get_if<std::string*>(&value_);
    return ref ? *ref : nullptr;
}
const std::shared_ptr<DispatchObject>& Variant::dispatch() const {
    const auto* v = std::get_if<std::shared_ptr<DispatchObject>>(&value_);
    return v ? *v : kNullObject;
}

Variant Variant::Dereferenced() const {
    if (IsByRef()) return BStr(bstr());
    return *this;
}

bool Variant::operator==(const Variant& other) const {
    if (IsByRef() || other.IsByRef()) return type() == other.type() && bstr() == other.bstr();
    return value_ == other.value_;
}

HResult ChangeType(const Variant& source, VarType to, Variant* out) {
    const Variant in = source.Dereferenced();
    const VarType from = in.type();
    if (to == VarType::Variant || to == from) {
        *out = in;
        return kOk;
    }
    if (from == VarType::Missing) return kParamNotFound;
    if (from == VarType::Dispatch) return kTypeMismatch;
    HResult error = kTypeMismatch;
    double number = 0;
    switch (to) {
        case VarType::Empty:
            *out = Variant();
            return kOk;
        case VarType::I2:
        case VarType::I4: {
            if (!NumericValue(in, &number, &error)) return error;
            const bool small = to == VarType::I2;
            long long integer = 0;
            HResult hr = small ? ToInteger(number, -32768.0, 32767.0, &integer)
                               : ToInteger(number, -2147483648.0, 2147483647.0, &integer);
            if (Failed(hr)) return hr;
            *out = small ? Variant::I2(static_cast<int16_t>(integer)) : Variant::I4(static_cast<int32_t>(integer));
            return kOk;
        }
        case VarType::R8:
            if (!NumericValue(in, &number, &error)) return error;
            *out = Variant::R8(number);
            return kOk;
        case VarType::Bool:
            if (!NumericValue(in, &number, &error)) return error;
            *out = Variant::Bool(number != 0);
            return kOk;
        case VarType::BStr:
            switch (from) {
                case VarType::Empty: *out = Variant::BStr(""); return kOk;
                case VarType::I2: *out = Variant::BStr(std::to_string(in.i2())); return kOk;
                case VarType::I4: *out = Variant::BStr(std::to_string(in.i4())); return kOk;
                case VarType::R8: *out = Variant::BStr(FormatDouble(in.r8())); return kOk;
                case VarType::Bool: *out = Variant::BStr(in.IsTrue() ? "True" : "False"); return kOk;
                default: return kTypeMismatch;
            }
        case VarType::Dispatch:
            if (from == VarType::Empty) {
                *out = Variant::Dispatch(nullptr);
                return kOk;
            }
            return kTypeMismatch;
        case VarType::Missing:
        case VarType::Variant:
            break;
    }
    return kTypeMismatch;
}

std::string DescribeVariant(const Variant& value) {
    std::string text = value.IsByRef() ? "BYREF " : "";
    switch (value.type()) {
        case VarType::Empty: return text + "EMPTY";
        case VarType::I2: return text + "I2 " + std::to_string(value.i2());
        case VarType::I4: return text + "I4 " + std::to_string(value.i4());
        case VarType::R8: return text + "R8 " + FormatDouble(value.r8());
        case VarType::Bool: return text + (value.IsTrue() ? "BOOL true" : "BOOL false");
        case VarType::BStr: return text + "BSTR \"" + EscapeText(value.bstr()) + "\"";
        case VarType::Dispatch: return text + (value.dispatch() ? "DISPATCH" : "DISPATCH null");
        case VarType::Missing: return text + "MISSING";
        case VarType::Variant: break;
    }
    return text + "?";
}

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
