/*
 * Keeps named variants in first-written order under case-insensitive names, and turns the bag into
 * and out of a text with one line per value. PropExchange sits on top: a control calls
 * ExchangeVersion and then String, Long, Short or Bool for each property, using the same code for
 * saving and loading. When saving, the exchange writes the current value into the target bag; when
 * loading, it reads and converts from the source bag, falling back to the default. Only loading
 * writes back through the caller's pointer.
 */
#include "platform/com/property_bag.h"

#include <sstream>

#include "platform/helpers/text.h"

namespace orvo::com {

namespace {

constexpr const char* kHeader = "orvo-property-bag 1";

// The types ToText can write and FromText can read back.
bool Storable(VarType type) {
    return type == VarType::Empty || type == VarType::I2 || type == VarType::I4 || type == VarType::R8 ||
           type == VarType::Bool || type == VarType::BStr;
}

// Splits at every tab, so n tabs give n+1 fields: "a\tb\tc" gives three, "a\tb\t" gives an empty
// third field, and a line with no tab gives one field.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

}  // namespace

const char kVersionPropertyName[] = "_Version";

HResult PropertyBag::Read(const std::string& name, Variant* value) const {
    for (const Item& item : items_) {
        if (text::EqualsNoCase(item.name, name)) {
            *value = item.value;
            return kOk;
        }
    }
    return kInvalidArg;
}

HResult PropertyBag::Write(const std::string& name, const Variant& value) {
    // Dereferenced first, so a by-reference value is checked by its underlying type and stored by
    // value.
    Variant stored = value.Dereferenced();
    if (!Storable(stored.type())) return kTypeMismatch;
    for (Item& item : items_) {
        if (text::EqualsNoCase(item.name, name)) {
            item.value = std::move(stored);
            return kOk;
        }
    }
    // New names go to the end; a rewritten name keeps its first position and its first spelling.
    items_.push_back(Item{name, std::move(stored)});
    return kOk;
}

bool PropertyBag::Has(const std::string& name) const {
    Variant ignored;
    return Succeeded(Read(name, &ignored));
}

std::vector<std::string> PropertyBag::Names() const {
    std::vector<std::string> names;
    for (const Item& item : items_) names.push_back(item.name);
    return names;
}

std::string PropertyBag::ToText() const {
    std::string text = std::string(kHeader) + "\n";
    for (const Item& item : items_) {
        Variant asText;
        std::string value;
        if (item.value.type() == VarType::Bool) {
            // Booleans are written as -1 and 0 rather than through ChangeType; an Empty value, or
            // one that does not convert, is written as empty text.
            value = item.value.IsTrue() ? "-1" : "0";
        } else if (item.value.type() != VarType::Empty && Succeeded(ChangeType(item.value, VarType::BStr, &asText))) {
            value = asText.bstr();
        }
        text += EscapeText(item.name) + "\t" + VarTypeName(item.value.type()) + "\t" + EscapeText(value) + "\n";
    }
    return text;
}

bool PropertyBag::FromText(const std::string& text, PropertyBag* bag, std::string* error) {
    std::istringstream in(text);
    std::string line;
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!std::getline(in, line) || line != kHeader) return fail("not a property bag");
    // Filled apart from *bag, which is replaced only once every line has parsed.
    PropertyBag parsed;
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        std::vector<std::string> fields = SplitTabs(line);
        std::string name;
        std::string value;
        if (fields.size() != 3 || !UnescapeText(fields[0], &name) || !UnescapeText(fields[2], &value) ||
            name.empty()) {
            return fail("bad line " + std::to_string(number));
        }
        // Variant serves as the not-found mark, since it is not among the candidates.
        VarType type = VarType::Variant;
        for (VarType candidate : {VarType::Empty, VarType::I2, VarType::I4, VarType::R8, VarType::Bool, VarType::BStr}) {
            if (fields[1] == VarTypeName(candidate)) type = candidate;
        }
        Variant stored;
        if (type == VarType::Variant) return fail("bad type on line " + std::to_string(number));
        // A value text that does not convert to the named type fails the whole parse; an Empty
        // entry stays empty whatever its text.
        if (type != VarType::Empty && Failed(ChangeType(Variant::BStr(value), type, &stored))) {
            return fail("bad value on line " + std::to_string(number));
        }
        // Every type accepted here is storable; a name repeated in the text replaces its earlier
        // value.
        parsed.Write(name, stored);
    }
    *bag = std::move(parsed);
    return true;
}

PropExchange PropExchange::ForLoad(const PropertyBag* bag) { return PropExchange(bag, nullptr, true); }

PropExchange PropExchange::ForSave(PropertyBag* bag) { return PropExchange(nullptr, bag, false); }

void PropExchange::ExchangeVersion(uint32_t* loadedVersion, uint32_t currentVersion) {
    if (!loading_) {
        // Stored as I4 and cast back to unsigned on load, so MakeControlVersion(2, 1), which is
        // 131073, is written and read back as 131073.
        if (target_) target_->Write(kVersionPropertyName, Variant::I4(static_cast<int32_t>(currentVersion)));
        if (loadedVersion) *loadedVersion = currentVersion;
        return;
    }
    uint32_t version = currentVersion;
    Variant stored;
    Variant number;
    if (source_ && Succeeded(source_->Read(kVersionPropertyName, &stored)) &&
        Succeeded(ChangeType(stored, VarType::I4, &number))) {
        // A missing stored version, or one that does not convert to I4, leaves currentVersion.
        version = static_cast<uint32_t>(number.i4());
    }
    if (loadedVersion) *loadedVersion = version;
}

bool PropExchange::Exchange(const std::string& name, VarType type, Variant* value, const Variant& defaultValue) {
    if (!loading_) return target_ && Succeeded(target_->Write(name, *value));
    Variant stored;
    // A missing value is not a failure: the default is taken and true is returned, unlike a value
    // that fails to convert.
    if (!source_ || Failed(source_->Read(name, &stored))) {
        *value = defaultValue;
        return true;
    }
    if (Failed(ChangeType(stored, type, value))) {
        *value = defaultValue;
        return false;
    }
    return true;
}

bool PropExchange::String(const std::string& name, std::string* value, const std::string& defaultValue) {
    Variant v = Variant::BStr(*value);
    bool ok = Exchange(name, VarType::BStr, &v, Variant::BStr(defaultValue));
    if (loading_) *value = v.bstr();
    return ok;
}

bool PropExchange::Long(const std::string& name, int32_t* value, int32_t defaultValue) {
    Variant v = Variant::I4(*value);
    bool ok = Exchange(name, VarType::I4, &v, Variant::I4(defaultValue));
    if (loading_) *value = v.i4();
    return ok;
}

bool PropExchange::Short(const std::string& name, int16_t* value, int16_t defaultValue) {
    Variant v = Variant::I2(*value);
    bool ok = Exchange(name, VarType::I2, &v, Variant::I2(defaultValue));
    if (loading_) *value = v.i2();
    return ok;
}

bool PropExchange::Bool(const std::string& name, bool* value, bool defaultValue) {
    Variant v = Variant::Bool(*value);
    bool ok = Exchange(name, VarType::Bool, &v, Variant::Bool(defaultValue));
    if (loading_) *value = v.IsTrue();
    return ok;
}

}  // namespace orvo::com
