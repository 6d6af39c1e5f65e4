// The host's settings texts: an XML document with the root element
// "orvo_runner" whose child elements are settings (element name = setting
// name, text = value). Read into a name-to-text map in document order, with
// typed getters. A name given again is stored as "name<N", N counting every
// repeat of any name in the document.
#pragma once

#include <string>
#include <vector>

#include "launcher/app/ordered_string_map.h"

class RemoteConfig {
public:
    RemoteConfig() = default;

    // False when the text is not well-formed XML (the map is then empty);
    // true otherwise, also without an "orvo_runner" root (map empty).
    bool Parse(const std::string& text);

    // "true" (any case) or "1" -> true; "false" (any case) or "0" -> false;
    // anything else or absent -> `def`.
    bool GetBool(const std::string& name, bool def) const;
    // An optional sign and digits only ("" reads as 0); anything else, a value
    // out of range, or absent -> `def`.
    int GetInt(const std::string& name, int def) const;
    // The text, or "" when absent.
    std::string GetString(const std::string& name) const;
    // Every entry whose name, cut before its first "<", equals `name` without
    // regard to letter case, in document order.
    std::vector<std::string> GetAll(const std::string& name) const;

    const OrderedStringMap& GetEntries() const { return entries_; }

private:
    OrderedStringMap entries_;
    int repeatCounter_ = 0;
};
