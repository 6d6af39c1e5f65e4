// The machine-wide "kelvor_system.ini" of the oldest launcher: it gives each
// workstation a start-up mode ("FUNCTION" in the section
// "<computer name> Settings"). Only read, never written.
#pragma once

#include <string>

class IniSettings {
public:
    // Kind 3: the machine-wide file (the login form's); 2: "kelvor.ini" in
    // the data folder; any other: "./kelvor.ini". Loads at once.
    explicit IniSettings(int kind);

    bool Load();

    bool IsLoaded() const { return loaded_; }
    int GetStartupMode() const { return startupMode_; }

    // The file this kind reads.
    std::string GetPath() const;

private:
    int kind_;
    bool loaded_ = false;
    int startupMode_ = 0;
};

// All users' profile folder + "/orvo/kelvor_system.ini", with the older
// layout's fall-backs.
std::string GetSystemIniPath();
// The same for a given all-users folder and program path (either may be a
// drive-letter path).
std::string SystemIniPathFor(const std::string& allUsersFolder, const std::string& programPath);
// CLIENTNAME, else COMPUTERNAME, else the system's computer name.
std::string GetClientComputerName();
// The section of this workstation (kind 3): "<computer name> Settings".
std::string GetWorkstationSectionName();
