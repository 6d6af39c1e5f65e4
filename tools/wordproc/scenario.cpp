/*
 * Turns the word processor's scenario file into steps. ScenarioLines keeps the trimmed lines that
 * are neither blank nor comments. ParseScenarioLine splits one such line on ';' into Step records:
 * each part's first word picks the kind, and the trimmed remainder supplies its arguments. Any
 * part that fits no known form fails the whole line.
 */
#include "tools/wordproc/scenario.h"

#include <cstdlib>
#include <sstream>

#include "platform/helpers/text.h"

namespace wordproc {

using orvo::text::Trim;

bool ParseScenarioLine(const std::string& line, std::vector<Step>* steps, std::string* error) {
    // On failure, steps may still hold the parts parsed before the bad one, so callers must
    // discard it themselves.
    steps->clear();
    std::stringstream parts(line);
    std::string part;
    while (std::getline(parts, part, ';')) {
        part = Trim(part);
        if (part.empty()) continue;
        const size_t space = part.find(' ');
        const std::string word = part.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : Trim(part.substr(space + 1));
        Step step;
        if (word == "take" && rest.empty()) {
            step.kind = Step::Take;
        } else if (word == "look") {
            char* end = nullptr;
            // end must reach the end of the text, so "look 3x" fails; "look 0", "look -1" and
            // "look 100001" fail the range check.
            const long count = std::strtol(rest.c_str(), &end, 10);
            if (rest.empty() || *end != '\0' || count < 1 || count > 100000) {
                *error = "look wants a count: " + part;
                return false;
            }
            step.kind = Step::Look;
            step.count = static_cast<int>(count);
        } else if (word == "write" && !rest.empty()) {
            // Only the first space splits: "write out.txt ok 1" gives name out.txt and text "ok
            // 1". Without text, the file gets an empty line.
            const size_t gap = rest.find(' ');
            step.kind = Step::Write;
            step.name = rest.substr(0, gap);
            step.text = gap == std::string::npos ? "" : rest.substr(gap + 1);
        } else if (word == "create" && !rest.empty() && rest.find(' ') == std::string::npos) {
            step.kind = Step::Create;
            step.name = rest;
        } else if (word == "release" && rest.empty()) {
            step.kind = Step::Release;
        } else if (word == "raise-run" && rest.empty()) {
            step.kind = Step::RaiseRun;
        } else if (word == "die" && rest.empty()) {
            step.kind = Step::Die;
        } else {
            *error = "unknown step: " + part;
            return false;
        }
        steps->push_back(step);
    }
    return true;
}

std::vector<std::string> ScenarioLines(const std::string& fileText) {
    std::vector<std::string> lines;
    std::stringstream in(fileText);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace wordproc
