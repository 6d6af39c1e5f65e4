// The tables a stand-in viewer offers, read from a small text file:
//   NAME VERSION [noquery] [refuse]
// VERSION is "major.minor" (6.0), hexadecimal (0x00010002) or decimal.
// "noquery": the table's version query answers all ones. "refuse": for
// PubSecHFT, handler registration fails. "#" starts a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pdfhost {

struct OfferedTable {
    std::string name;
    uint32_t version = 0;
    bool queryAnswers = true;
    bool refuse = false;
};

struct TableSet {
    std::vector<OfferedTable> tables;
    const OfferedTable* Find(const std::string& name) const;
};

std::optional<uint32_t> ParseVersion(const std::string& text);
std::string FormatVersion(uint32_t version);

// Reads a table file; on failure answers nothing and says why in *error.
std::optional<TableSet> ReadTableSet(const std::string& path, std::string* error);

}  // namespace pdfhost
