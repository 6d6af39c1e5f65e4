/*
 * Reads "key = value" lines into Settings and stops at the first line without "=" or with an
 * unknown key, naming the path and line number. Fields that no line sets keep the struct's
 * defaults, and a later line for a key replaces an earlier one. Afterwards user, keyfile, hostkey
 * and program must be non-empty; log may stay empty for the caller to default.
 */
#include "tools/pscp/pscp_settings.h"

#include <fstream>
#include <utility>

#include "platform/helpers/text.h"

namespace pscp {

using orvo::text::Trim;

bool LoadSettings(const std::string& path, Settings* settings, std::string* why) {
    std::ifstream in(path);
    if (!in) {
        *why = "cannot read settings " + path;
        return false;
    }
    std::string line;
    // Counts every line, blank and comment lines too, so reported numbers match the file.
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string trimmed = Trim(line);
        // Only whole-line comments: "user = a#b" keeps "a#b".
        if (trimmed.empty() || trimmed[0] == '#') continue;
        const size_t equals = trimmed.find('=');
        if (equals == std::string::npos) {
            *why = path + ":" + std::to_string(number) + ": not key = value";
            return false;
        }
        // Splits at the first "=", so "hostkey = a=b" gives "a=b".
        const std::string key = Trim(trimmed.substr(0, equals));
        const std::string value = Trim(trimmed.substr(equals + 1));
        if (key == "user") {
            settings->user = value;
        } else if (key == "keyfile") {
            settings->keyFile = value;
        } else if (key == "hostkey") {
            settings->hostKey = value;
        } else if (key == "program") {
            settings->program = value;
        } else if (key == "log") {
            settings->log = value;
        } else {
            *why = path + ":" + std::to_string(number) + ": unknown key " + key;
            return false;
        }
    }
    // Program only fails here when a line sets it to an empty value.
    for (const auto& [name, value] : {std::pair<const char*, const std::string*>{"user", &settings->user},
                                      {"keyfile", &settings->keyFile},
                                      {"hostkey", &settings->hostKey},
                                      {"program", &settings->program}}) {
        if (value->empty()) {
            *why = path + ": " + name + " is missing";
            return false;
        }
    }
    return true;
}

}  // namespace pscp
