// The JSON connection files: the user's "solvane_connections.cfg" in the
// per-user data folder, the machine's "default_solvane_connections.cfg" (used
// instead with "--shared-config") and the per-profile settings files. Every
// operation builds a fresh ConnectionStore, loads the file into it, works on
// it and writes the whole file again when it changed something. GUI thread
// only.
//
// Writes are atomic (temp file, fsync, rename): a crash never leaves a half
// file. A file that exists but does not load cleanly (unreadable, not JSON,
// not an object, members given twice) is never replaced: the save is refused
// and reported, so no session written by hand or by a newer program is lost.
// The user's files hold passwords and are written 0600 in a 0700 folder.
#pragma once

#include <functional>
#include <string>

class ConnectionStore;
class RunnerOptions;
class ServerSettings;

// What reading a connection file found.
enum class ConnectionFileState {
    Missing,     // no file: an empty store
    Loaded,      // read and parsed; safe to replace
    Empty,       // size 0: nothing in it to lose
    Unreadable,  // cannot be opened, or a short read
    Invalid,     // not JSON, or the root is not an object
    Ambiguous,   // valid JSON, but an object read here names a member twice
};

class ConnectionFiles {
public:
    // The program's one object. Tests and tools may make their own.
    static ConnectionFiles& Instance();
    ConnectionFiles() = default;

    // The run's options; their shared-configuration flag picks the connection
    // file at the moment of each call. Without options the user file is used.
    void SetRunnerOptions(const RunnerOptions* options) { options_ = options; }
    bool IsShared() const;

    // Fills the store from a JSON file. False for a missing file (silently),
    // an empty file, a short read or invalid JSON (each reported; invalid
    // JSON once per run).
    bool LoadFile(const std::string& path, ConnectionStore* store);
    // As LoadFile, telling what was found; reports as LoadFile does.
    ConnectionFileState ReadFile(const std::string& path, ConnectionStore* store);

    // The connection file (user or shared as the options say).
    bool Load(ConnectionStore* store);
    // Writes the store to the connection file. Refused (false, reported) when
    // the file exists but does not load cleanly.
    bool Save(const ConnectionStore* store);

    // The per-profile settings file of that title and user. A title or user
    // that would take the file out of the data folder ("/", "\", NUL) is
    // refused: loads nothing, saves nothing, returns false.
    bool LoadSettings(const std::string& title, const std::string& user, ConnectionStore* store);
    bool SaveSettings(const std::string& title, const std::string& user, const ConnectionStore* store);

    // The string parameter "default_connection" of the connection file.
    std::string GetDefaultConnection();
    // Sets it and saves the connection file; false when the save failed.
    bool SetDefaultConnection(const std::string& title);
    bool HasConnection(const std::string& title);

    // Copies the host's client tokens, supported applications and flags
    // into the profile of that title and saves when anything changed. True
    // when the file was written.
    bool ApplyServerSettings(const ServerSettings* settings, const std::string& title);

    // First-start migration into the user file: from the legacy "orvo.cfg",
    // else a copy of the shared default file. True when it wrote or copied
    // the user file. Nothing with "--shared-config" or when the user file exists.
    bool Migrate();
    // Copies the shared default file to the user file, never replacing an
    // existing user file. Nothing with "--shared-config".
    bool CopyDefaultConnectionFile();

    // Start-up pass: load the connection file into `store`, migrate, and load
    // again into an emptied `store` when the migration wrote the file. The
    // store may be nullptr (the pass is then only for its migration).
    void LoadAndMigrate(ConnectionStore* store);

    // "--createsession": after LoadAndMigrate, when the file has no profile of
    // that title or `overwrite` is set, sets "title", "host" and "user"
    // (other fields of an existing profile are kept), with `makeDefault` also
    // "default_connection", and writes the file once. True when written.
    bool WriteCreatedSession(const std::string& title, const std::string& host, const std::string& user,
                             bool makeDefault, bool overwrite);

private:
    // `bytes`, when given, receives the file's text when it was read whole.
    ConnectionFileState Inspect(const std::string& path, ConnectionStore* store, bool report,
                                std::string* bytes = nullptr);
    bool SaveTo(const std::string& path, const ConnectionStore* store, unsigned fileMode, unsigned folderMode);

    const RunnerOptions* options_ = nullptr;
    bool formatErrorShown_ = false;
    bool passwordErrorShown_ = false;
};

// Paths. Folders end in "/".
std::string GetSharedDataFolder();
std::string GetConnectionFilePath(bool shared);
std::string GetLegacyConfigPath();
// "" when title or user is refused (see ConnectionFiles::LoadSettings).
std::string GetSettingsFilePath(const std::string& title, const std::string& user);

// Deletes the settings file of that title and user when it exists. False
// only when title or user is refused or the file could not be removed.
bool DeleteSettingsFile(const std::string& title, const std::string& user);

// ConnectionFiles::Instance().CopyDefaultConnectionFile().
bool CopyDefaultConnectionFile();

// The JSON text of a store: "parameters" (bools, then strings), then
// "connections" when there is at least one profile; four blanks of indent.
// "" for no store.
std::string ConnectionStoreToJson(const ConnectionStore* store, bool encryptPasswords);

// Atomic replace of a file holding user data, with the folder created when
// missing. Defaults: a file holding passwords.
// Creates the folder (and missing parents) with `mode`; a private mode
// (no rights for others) is also applied to an existing folder of ours
// that is looser.
bool MakeDataFolder(const std::string& folder, unsigned mode);

bool WriteWholeFile(const std::string& path, const std::string& text, unsigned fileMode = 0600,
                    unsigned folderMode = 0700);

// Identity texts of the host protocol.
std::string GetVersionString();  // "3.2002 revision 2056"
std::string GetClientId(bool fipsMode);
// With the FIPS answer of the installed query (the host connection installs
// the requirements check's); FIPS off when none is installed.
std::string GetClientId();
void SetFipsModeQuery(std::function<bool()> query);
