// Property persistence: a property bag of named values, and the exchange
// through which a control saves its properties into a bag and loads them
// back (or takes their defaults when there is nothing to load).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/variant.h"

namespace orvo::com {

class PropertyBag {
public:
    // kInvalidArg when the bag holds no value of that name (letter case does
    // not matter).
    HResult Read(const std::string& name, Variant* value) const;
    // Replaces a value of the same name. Only empty, numbers, booleans and
    // strings are kept (a by-reference string is stored by value).
    HResult Write(const std::string& name, const Variant& value);

    bool Has(const std::string& name) const;
    size_t Size() const { return items_.size(); }
    std::vector<std::string> Names() const;
    void Clear() { items_.clear(); }

    // Text form: a header line, then one line per value in the order first
    // written: escaped name, TAB, type, TAB, escaped value.
    std::string ToText() const;
    // Replaces the bag only when the whole text is well formed.
    static bool FromText(const std::string& text, PropertyBag* bag, std::string* error);

private:
    struct Item {
        std::string name;
        Variant value;
    };
    std::vector<Item> items_;
};

// The name under which the exchanged version is kept.
extern const char kVersionPropertyName[];

// Version numbers as (major << 16) | minor.
constexpr uint32_t MakeControlVersion(uint16_t major, uint16_t minor) {
    return (static_cast<uint32_t>(major) << 16) | minor;
}

class PropExchange {
public:
    // Loading from `bag`; with a null bag every property takes its default.
    static PropExchange ForLoad(const PropertyBag* bag);
    static PropExchange ForSave(PropertyBag* bag);

    // Saving writes `currentVersion`; loading reads the stored one into
    // *loadedVersion, or `currentVersion` when none is stored.
    void ExchangeVersion(uint32_t* loadedVersion, uint32_t currentVersion);

    // Each returns false when loading found a value of that name that does
    // not convert (the default is taken) or saving failed.
    bool String(const std::string& name, std::string* value, const std::string& defaultValue);
    bool Long(const std::string& name, int32_t* value, int32_t defaultValue);
    bool Short(const std::string& name, int16_t* value, int16_t defaultValue);
    bool Bool(const std::string& name, bool* value, bool defaultValue);

private:
    PropExchange(const PropertyBag* source, PropertyBag* target, bool loading)
        : source_(source), target_(target), loading_(loading) {}
    bool Exchange(const std::string& name, VarType type, Variant* value, const Variant& defaultValue);

    const PropertyBag* source_;
    PropertyBag* target_;
    bool loading_;
};

}  // namespace orvo::com
