/*
 * Reads the file of offered tables line by line into a TableSet and turns each version word into a
 * 32-bit number with ParseVersion. FormatVersion writes such numbers back for the viewer's log
 * lines. One bad line fails the whole read.
 */
#include "tools/pdfhost/table_set.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace pdfhost {

// Searches by exact name and returns the first match, though ReadTableSet never stores two tables
// with the same name.
const OfferedTable* TableSet::Find(const std::string& name) const {
    for (const OfferedTable& table : tables) {
        if (table.name == name) return &table;
    }
    return nullptr;
}

// A dotted version puts major in the high 16 bits and minor in the low 16: "1.2" gives 0x00010002
// and "6.0" gives 0x00060000. Otherwise base 0 lets stoull take hex after 0x, octal after a
// leading 0, or decimal. Errors thrown by stoul or stoull, such as no digits or out of range,
// become no answer.
std::optional<uint32_t> ParseVersion(const std::string& text) {
    if (text.empty()) return std::nullopt;
    try {
        size_t used = 0;
        const auto dot = text.find('.');
        if (dot != std::string::npos) {
            const unsigned long major = std::stoul(text.substr(0, dot), &used, 10);
            // Each part must be used in full, so trailing characters as in "6x.0" or "6.0beta"
            // fail.
            if (used != dot) return std::nullopt;
            const std::string minorText = text.substr(dot + 1);
            const unsigned long minor = std::stoul(minorText, &used, 10);
            if (used != minorText.size() || major > 0xFFFF || minor > 0xFFFF) return std::nullopt;
            return static_cast<uint32_t>((major << 16) | minor);
        }
        const unsigned long long value = std::stoull(text, &used, 0);
        if (used != text.size() || value > 0xFFFFFFFFull) return std::nullopt;
        return static_cast<uint32_t>(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string FormatVersion(uint32_t version) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", version);
    return text;
}

std::optional<TableSet> ReadTableSet(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return std::nullopt;
    }
    TableSet set;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Everything from # on is dropped, so a line holding only a comment or blanks has no name
        // and is skipped.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        OfferedTable table;
        std::string version;
        if (!(words >> table.name)) continue;
        const auto parsed = (words >> version) ? ParseVersion(version) : std::nullopt;
        if (!parsed) {
            *error = path + ":" + std::to_string(number) + ": bad version";
            return std::nullopt;
        }
        table.version = *parsed;
        for (std::string flag; words >> flag;) {
            if (flag == "noquery") {
                table.queryAnswers = false;
            } else if (flag == "refuse") {
                table.refuse = true;
            } else {
                *error = path + ":" + std::to_string(number) + ": unknown flag " + flag;
                return std::nullopt;
            }
        }
        // A repeated name fails the read instead of hiding the first table of that name.
        if (set.Find(table.name)) {
            *error = path + ":" + std::to_string(number) + ": " + table.name + " offered twice";
            return std::nullopt;
        }
        set.tables.push_back(table);
    }
    return set;
}

}  // namespace pdfhost
