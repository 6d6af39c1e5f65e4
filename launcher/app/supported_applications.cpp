/*
 * Keeps the client-application table as a title-to-row map plus a title list in insertion order.
 * Lookups go through the map, while listing and the default choice walk the list. SetFromText
 * parses ';'-separated rows of ':'-separated fields and may lock the table. Once locked, Clear and
 * LoadBuiltIns do nothing, while AddRow still appends.
 */
#include "launcher/app/supported_applications.h"

#include <utility>

#include "launcher/app/logger.h"

namespace {

// Splits at `separator`, stopping at the first empty piece: an empty row
// ends the list and an empty field ends the row.
std::vector<std::string> SplitUntilEmpty(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    // Example: "a;b;;c" gives "a" and "b", because the empty piece stops the split. "a;" gives
    // "a", then start equals size and the empty tail stops the loop. An empty text yields no
    // pieces.
    while (start <= text.size()) {
        std::string::size_type end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end == start) break;
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}  // namespace

const char* const SupportedApplications::kLockedWarning =
    "WARNING: supported applications were passed on command-line and a later attempt to modify them was "
    "rejected!";

SupportedApplication::SupportedApplication(std::string title, std::string executable, bool isDefault, bool hidden)
    : title_(std::move(title)), executable_(std::move(executable)), default_(isDefault), hidden_(hidden) {}

bool SupportedApplication::KeepsHostPort() const {
    // Only these two exact, case-sensitive executable names keep the port.
    return executable_ == "solvaneux.exe" || executable_ == "zi5.exe";
}

SupportedApplications::SupportedApplications() { LoadBuiltIns(); }

void SupportedApplications::LoadBuiltIns() {
    // A locked list from the command line is never overwritten by the built-in rows.
    if (locked_) return;
    Clear();
    AddRow(SupportedApplication("Solvane", "kelvorx.exe", false, false));
    AddRow(SupportedApplication("Solvane Portal", "zi5.exe", false, false));
    AddRow(SupportedApplication("Solvane UX", "solvaneux.exe", true, false));
}

void SupportedApplications::Clear() {
    if (locked_) return;
    rows_.clear();
    titles_.clear();
}

void SupportedApplications::AddRow(const SupportedApplication& row) {
    // The title is appended even when it is already listed, so GetTitles returns a duplicated
    // title twice.
    titles_.push_back(row.GetTitle());
    rows_.insert_or_assign(row.GetTitle(), row);
}

void SupportedApplications::SetFromText(const std::string& text, bool lock) {
    if (text.empty()) return;
    // On an unlocked table the old rows go. On a locked table Clear does nothing, so a refused
    // second lock leaves the rows untouched and a non-locking call appends to them.
    Clear();
    if (lock) {
        if (locked_) {
            Logger::Get().Log(kLockedWarning, -1, false, true, false);
            return;
        }
        locked_ = true;
    }
    for (const std::string& piece : SplitUntilEmpty(text, ';')) {
        std::vector<std::string> fields = SplitUntilEmpty(piece, ':');
        // Rows with fewer than two fields are skipped. For example, ":x.exe" yields no fields
        // because the empty title ends the row.
        if (fields.size() < 2) continue;
        // The flags count only when the field is exactly "true": "A:a.exe:true" is a default row
        // and not hidden, while "TRUE" sets nothing.
        const bool isDefault = fields.size() > 2 && fields[2] == "true";
        const bool hidden = fields.size() > 3 && fields[3] == "true";
        AddRow(SupportedApplication(fields[0], fields[1], isDefault, hidden));
    }
}

const SupportedApplication* SupportedApplications::Find(const std::string& title) const {
    auto it = rows_.find(title);
    return it == rows_.end() ? nullptr : &it->second;
}

bool SupportedApplications::Contains(const std::string& title) const { return Find(title) != nullptr; }

std::vector<std::string> SupportedApplications::GetTitles(bool all) const {
    std::vector<std::string> titles;
    for (const std::string& title : titles_) {
        const SupportedApplication* row = Find(title);
        if (row && (all || !row->IsHidden())) titles.push_back(title);
    }
    return titles;
}

std::string SupportedApplications::GetTitlesText(bool all) const {
    std::string text;
    for (const std::string& title : GetTitles(all)) {
        if (!text.empty()) text += ',';
        text += title;
    }
    return text;
}

const SupportedApplication* SupportedApplications::GetDefault() const {
    for (const std::string& title : titles_) {
        const SupportedApplication* row = Find(title);
        if (row && row->IsDefault()) return row;
    }
    // With no row flagged as default, the first title added is used.
    return titles_.empty() ? nullptr : Find(titles_.front());
}
