// The client applications kelvor can start: the title the user picks, the
// executable that is started, which row is the default and which rows are
// left out of the list shown. Three built-in rows, replaceable by a list text
// "title:exe[:default[:hidden]];..." from the command line, a launch token,
// a profile or the host.
#pragma once

#include <map>
#include <string>
#include <vector>

class SupportedApplication {
public:
    SupportedApplication(std::string title, std::string executable, bool isDefault = false,
                         bool hidden = false);

    const std::string& GetTitle() const { return title_; }
    const std::string& GetExecutable() const { return executable_; }
    bool IsDefault() const { return default_; }
    bool IsHidden() const { return hidden_; }

    // Whether the host handed to this client keeps its ":port" (exact,
    // case-sensitive executable names).
    bool KeepsHostPort() const;

private:
    std::string title_;
    std::string executable_;
    bool default_;
    bool hidden_;
};

class SupportedApplications {
public:
    // Unlocked, with the built-in rows.
    SupportedApplications();

    // Clears and adds the built-in rows; nothing on a locked table.
    void LoadBuiltIns();
    // Removes every row; nothing on a locked table.
    void Clear();
    // Appends the title and maps it to the row; a later row of the same
    // title replaces the earlier one in the map while the title is listed twice.
    void AddRow(const SupportedApplication& row);

    // Replaces the rows by the list text. An empty text changes nothing. With
    // lock true the table is locked; a second locking call is refused with a
    // warning in the log file. A non-locking call on a locked table adds its
    // rows to the existing ones.
    void SetFromText(const std::string& text, bool lock);

    const SupportedApplication* Find(const std::string& title) const;
    bool Contains(const std::string& title) const;

    // Titles in the order added; hidden rows only when `all`.
    std::vector<std::string> GetTitles(bool all) const;
    // The same titles joined by "," ("" when none).
    std::string GetTitlesText(bool all) const;

    // The first row (in the order added) with the default flag; else the
    // first row; nullptr for an empty table.
    const SupportedApplication* GetDefault() const;

    bool IsLocked() const { return locked_; }

    static const char* const kLockedWarning;

private:
    bool locked_ = false;
    std::map<std::string, SupportedApplication> rows_;
    std::vector<std::string> titles_;
};
