/*
 * Parses the host's XML settings text into an ordered name-to-text map and reads typed values back
 * from it. Parse fills the map and renames a repeated name with a counter suffix. GetBool, GetInt
 * and GetString look a name up exactly, while GetAll strips the suffix and matches without regard
 * to case, so GetAll is the only getter that reaches repeated entries.
 */
#include "launcher/app/remote_config.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/helpers/text.h"

using orvo::text::EqualsNoCase;

bool RemoteConfig::Parse(const std::string& text) {
    entries_.Clear();
    // PRESERVE_WHITESPACE keeps values as written, so " 1 " is neither true nor a number for the
    // getters.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) return false;

    const tinyxml2::XMLElement* root = document.FirstChildElement("orvo_runner");
    if (!root) return true;

    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        const std::string name = element->Name() ? element->Name() : "";
        const char* rawValue = element->GetText();
        const std::string value = rawValue ? rawValue : "";
        // Elements without text are dropped, so a later element of the same name with text is
        // stored under the plain name.
        if (name.empty() || value.empty()) continue;
        if (entries_.Contains(name)) {
            ++repeatCounter_;
            // Example in a new object: <a>1</a><b>2</b><a>3</a><b>4</b> stores a, b, a<1, b<2, and
            // GetAll("A") gives 1, 3.
            entries_.Set(name + "<" + std::to_string(repeatCounter_), value);
        } else {
            entries_.Set(name, value);
        }
    }
    return true;
}

bool RemoteConfig::GetBool(const std::string& name, bool def) const {
    const std::string* value = entries_.Find(name);
    if (!value) return def;
    if (EqualsNoCase(*value, "true") || *value == "1") return true;
    if (EqualsNoCase(*value, "false") || *value == "0") return false;
    return def;
}

int RemoteConfig::GetInt(const std::string& name, int def) const {
    const std::string* value = entries_.Find(name);
    if (!value) return def;
    if (value->empty()) return 0;
    // Checking every character first keeps strtol from accepting leading blanks or trailing text
    // such as "12abc"; a lone "+" or "-" gives def.
    std::string::size_type digits = (value->front() == '+' || value->front() == '-') ? 1 : 0;
    if (digits == value->size()) return def;
    for (std::string::size_type i = digits; i < value->size(); ++i) {
        if ((*value)[i] < '0' || (*value)[i] > '9') return def;
    }
    // errno is cleared because strtol reports overflow only through it; the int bounds matter
    // where long is wider than int.
    errno = 0;
    const long number = std::strtol(value->c_str(), nullptr, 10);
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX) return def;
    return static_cast<int>(number);
}

std::string RemoteConfig::GetString(const std::string& name) const { return entries_.Get(name); }

std::vector<std::string> RemoteConfig::GetAll(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : entries_.Entries()) {
        const std::string base = key.substr(0, key.find('<'));
        if (EqualsNoCase(base, name)) values.push_back(value);
    }
    return values;
}
