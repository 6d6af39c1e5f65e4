/*
 * Reads the "key = value" script named by ORVO_PAD_SCRIPT and appends call records to the file
 * named by ORVO_PAD_RECORD; both files are reopened on every call.
 */
#include "tools/padcontrol/pad_script.h"

#include <cstdlib>
#include <fstream>

#include "platform/helpers/environment.h"
#include "platform/helpers/text.h"

namespace padcontrol {

using orvo::text::Trim;

std::optional<std::string> PadScript::Get(const std::string& key) const {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

// True when refuse-create names this control or says "both".
bool PadScript::Refuses(const std::string& control) const {
    const auto refused = Get("refuse-create");
    return refused && (*refused == control || *refused == "both");
}

PadScript LoadPadScript() {
    PadScript script;
    const std::string path = orvo::env::Value("ORVO_PAD_SCRIPT");
    // No variable or an unopenable file gives an empty script with present false.
    if (path.empty()) return script;
    std::ifstream in(path);
    if (!in) return script;
    script.present = true;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Split at the first "=", so a value may itself contain "="; a repeated key keeps its last
        // value.
        script.values[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    return script;
}

void Record(const std::string& line) {
    const std::string path = orvo::env::Value("ORVO_PAD_RECORD");
    if (path.empty()) return;
    // Opened in append mode for each line and closed on return, so lines from several controls
    // accumulate in one file.
    std::ofstream out(path, std::ios::app);
    out << line << '\n';
}

}  // namespace padcontrol
