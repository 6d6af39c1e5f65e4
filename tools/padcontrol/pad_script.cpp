#include "tools/padcontrol/pad_script.h"

#include <cstdlib>
#include <fstream>

namespace padcontrol {
namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::optional<std::string> PadScript::Get(const std::string& key) const {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

bool PadScript::Refuses(const std::string& control) const {
    const auto refused = Get("refuse-create");
    return refused && (*refused == control || *refused == "both");
}

PadScript LoadPadScript() {
    PadScript script;
    const char* path = std::getenv("ORVO_PAD_SCRIPT");
    if (!path || !*path) return script;
    std::ifstream in(path);
    if (!in) return script;
    script.present = true;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        script.values[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    return script;
}

void Record(const std::string& line) {
    const char* path = std::getenv("ORVO_PAD_RECORD");
    if (!path || !*path) return;
    std::ofstream out(path, std::ios::app);
    out << line << '\n';
}

}  // namespace padcontrol
