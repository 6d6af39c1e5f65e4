/*
 * Parses and queries the test host's key = value scenario, and splits comma lists. LoadText adds
 * trimmed keys with trimmed, unescaped values to a sorted map and records the folder that GetPath
 * resolves relative paths against; Load reads a file and passes its folder. The getters fall back
 * when a key is missing. FaultHits turns a fault key's value into a yes or no for one connection.
 */
#include "scenario.h"

#include <fstream>
#include <sstream>

#include "platform/helpers/text.h"

using orvo::text::Trim;

// Items are trimmed and empty items dropped: " a, ,b," gives {a, b}.
std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, separator)) {
        item = Trim(item);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

bool Scenario::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read scenario " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const size_t slash = path.rfind('/');
    // The folder is everything before the last slash, so scen/a.txt gives scen; a bare file name
    // gives ".".
    return LoadText(text.str(), slash == std::string::npos ? "." : path.substr(0, slash), error);
}

bool Scenario::LoadText(const std::string& text, const std::string& baseFolder, std::string* error) {
    // Existing values are not cleared. A key this text does not mention keeps its earlier value,
    // and a key repeated in the text keeps its last value.
    base_ = baseFolder.empty() ? "." : baseFolder;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        const size_t equals = trimmed.find('=');
        if (equals == std::string::npos) {
            *error = "scenario line " + std::to_string(number) + " has no '='";
            return false;
        }
        values_[Trim(trimmed.substr(0, equals))] =
            orvo::text::Unescape(Trim(trimmed.substr(equals + 1)), orvo::text::UnknownEscape::Keep);
    }
    return true;
}

std::string Scenario::Get(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

int Scenario::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    // A missing or empty value gives fallback, and so does a non-numeric or out-of-range one
    // through the catch. stoi accepts a numeric prefix, so "80x" gives 80.
    if (it == values_.end() || it->second.empty()) return fallback;
    try {
        return std::stoi(it->second);
    } catch (...) {
        return fallback;
    }
}

std::string Scenario::GetPath(const std::string& key) const {
    const std::string value = Get(key);
    if (value.empty() || value[0] == '/') return value;
    return base_ + "/" + value;
}

std::vector<std::string> Scenario::KeysWithPrefix(const std::string& prefix) const {
    std::vector<std::string> keys;
    // The map is sorted, so matching keys are contiguous from lower_bound; rfind(prefix, 0) == 0
    // tests for the prefix and ends the loop at the first key without it.
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.rfind(prefix, 0) == 0; ++it) {
        keys.push_back(it->first);
    }
    return keys;
}

bool Scenario::FaultHits(const std::string& fault, bool loginConnection, bool manifestRequest) const {
    const std::string where = Get(fault);
    if (where == "all" || where == "1") return true;
    if (where == "update") return !loginConnection && !manifestRequest;
    // After all, 1 and update, only login (for a login connection) or file (for any other) still
    // hits; any other value, including a missing key, hits nothing.
    return where == (loginConnection ? "login" : "file");
}
