#include "scenario.h"

#include <fstream>
#include <sstream>

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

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

namespace {

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default:
            out += '\\';
            out += next;
        }
    }
    return out;
}

}  // namespace

bool Scenario::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read scenario " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const size_t slash = path.rfind('/');
    return LoadText(text.str(), slash == std::string::npos ? "." : path.substr(0, slash), error);
}

bool Scenario::LoadText(const std::string& text, const std::string& baseFolder, std::string* error) {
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
        values_[Trim(trimmed.substr(0, equals))] = Unescape(Trim(trimmed.substr(equals + 1)));
    }
    return true;
}

std::string Scenario::Get(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

int Scenario::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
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
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.rfind(prefix, 0) == 0; ++it) {
        keys.push_back(it->first);
    }
    return keys;
}

bool Scenario::FaultHits(const std::string& fault, bool loginConnection, bool manifestRequest) const {
    const std::string where = Get(fault);
    if (where == "all" || where == "1") return true;
    if (where == "update") return !loginConnection && !manifestRequest;
    return where == (loginConnection ? "login" : "file");
}
