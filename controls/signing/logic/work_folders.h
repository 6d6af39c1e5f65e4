// The control's folders and the small file services of its working folder:
// where the SSH copy program and the working folder come from (registry key
// "Software\Orvo\Tarsel", HKLM winning over HKCU), changing and reporting
// the working folder, removing and appending to its files, the ini settings
// reader and the two purges of old temporary files.
//
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "controls/signing/logic/folder_paths.h"
#include "controls/signing/logic/nimbrex_status.h"

namespace nimbrex {

extern const char kTarselKey[];          // "Software\Orvo\Tarsel"
extern const char kDefaultInstallPath[];  // "C:\Program Files\Orvo\Tarsel"

struct ResolvedFolders {
    std::string installPath;
    std::string workFolder;  // never with a trailing separator
};

// InstallPath and the working folder: the defaults, then HKCU's values,
// then HKLM's (each value read as a string of at most 260 bytes).
ResolvedFolders ResolveWorkFolder();

// The system's temporary folder without its trailing separator.
std::string SystemTempFolder();

// The settings an ini file of the working folder gives.
struct IniSettings {
    std::string host;     // "FTP" "HOST", at most 99 characters; empty: not given
    int32_t port = 21;    // "FTP" "PORT"; 0: not given
    int32_t customer = 0; // "GENERAL" "CUSTOMER"; 0: not given
};

class WorkFolderFiles {
public:
    explicit WorkFolderFiles(StatusReport* status) : status_(status) {}

    // Deletes the working folder's file; true when it was deleted.
    bool RemoveFile(const std::string& workFolder, const std::string& fileName);
    // Appends the line and its end (CR LF or LF).
    bool WriteToFile(const std::string& workFolder, const std::string& fileName, const std::string& line,
                     bool dosFormat);
    // False (with the "Missing INI File: " text) when the file cannot be read.
    bool ReadIniSettings(const std::string& workFolder, const std::string& fileName, IniSettings* settings);

    // The purge of files older than 24 whole hours, and the one of every
    // candidate at once. `now` is the clock's time.
    bool PurgeTempFiles(const std::string& folder, std::time_t now);
    bool PurgeTempFilesNow(const std::string& folder);

    // A purge's candidates: names that begin with "A" or end with ".log".
    static bool IsPurgeCandidate(const std::string& name);
    // A purge's folder ends with "/temp" or "/Temp" ("\" taken as well).
    static bool IsPurgeFolder(const std::string& folder);

private:
    bool Purge(const std::string& folder, bool byAge, std::time_t now);

    StatusReport* status_;
};

}  // namespace nimbrex
