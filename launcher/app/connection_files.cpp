/*
 * Reads and writes the connection-profile files: the user's own file, a shared default file for
 * the machine, and per-profile settings files. The ConnectionFiles singleton picks the user or
 * shared file from the RunnerOptions pointer it is given, which is read each time a file is
 * picked. Each public operation loads a fresh ConnectionStore, changes it and saves it whole.
 * Saving first inspects the existing file and refuses to replace one that does not load cleanly.
 * On a user's first start, Migrate converts a legacy config or copies the shared default file.
 * Files are written with owner-only modes for user data and world-readable modes for the shared
 * file.
 */
#include "launcher/app/connection_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "launcher/app/connection_json.h"
#include "launcher/app/connection_store.h"
#include "launcher/app/launch_token.h"
#include "launcher/app/legacy_xml_import.h"
#include "launcher/app/runner_options.h"
#include "launcher/app/server_settings.h"
#include "platform/winapi/debug_output.h"
#include "platform/helpers/files.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"

namespace {

const char kUserFileName[] = "solvane_connections.cfg";
const char kSharedFileName[] = "default_solvane_connections.cfg";
const char kSettingsSuffix[] = "_solvane_settings.cfg";

// The shared default file is read by every user of the machine; the user's
// own files hold passwords.
constexpr unsigned kUserFileMode = 0600;
constexpr unsigned kUserFolderMode = 0700;
constexpr unsigned kSharedFileMode = 0644;
constexpr unsigned kSharedFolderMode = 0755;

// One process-wide slot, empty until SetFipsModeQuery fills it; GetClientId treats an empty slot
// as FIPS off.
std::function<bool()>& FipsModeQuery() {
    static std::function<bool()> query;
    return query;
}

// Reads exactly `size` bytes; `*count` is what arrived.
bool ReadBytes(const std::string& path, off_t size, std::string* bytes, long long* count) {
    *count = 0;
    // O_CLOEXEC keeps the descriptor from leaking into programs the launcher starts.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Sized from stat beforehand; a file that shrinks in the meantime stops at end of file (read
    // returns 0), leaving done short.
    bytes->assign(static_cast<std::string::size_type>(size), '\0');
    std::string::size_type done = 0;
    while (done < bytes->size()) {
        const ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
        // A read interrupted by a signal is retried, not taken as an error.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::string::size_type>(n);
    }
    close(fd);
    *count = static_cast<long long>(done);
    // Trimmed to what arrived, so the caller can compare *count with the stat size and treat a
    // short read as unreadable.
    bytes->resize(done);
    return true;
}

// Copies without ever replacing an existing target: the copy is written
// whole to a temp file, then linked into place (link fails on an existing
// name), so no half file is ever visible under the target's name.
bool CopyWithoutReplacing(const std::string& source, const std::string& target, unsigned mode) {
    std::string bytes;
    if (!orvo::paths::ReadFile(source, &bytes)) return false;
    std::string temp = orvo::files::FolderOf(target) + "/.copy.tmp-XXXXXX";
    // mkstemp replaces the X's with a unique name and creates the file in the target's folder, so
    // link below stays on one file system.
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // The mode is set on the open descriptor before any bytes go in, so a user file never holds
    // its contents under a wider mode.
    bool ok = fchmod(fd, mode) == 0 && orvo::files::WriteAll(fd, bytes);
    ok = ok && fsync(fd) == 0;
    // close runs even after an earlier failure, and its own failure also counts.
    ok = close(fd) == 0 && ok;
    ok = ok && link(temp.c_str(), target.c_str()) == 0;
    // After a successful link the target name keeps the data; on any failure this removes the only
    // name, so no temp file is left behind.
    unlink(temp.c_str());
    return ok;
}

bool SameClientTokens(const OrderedStringMap& a, const OrderedStringMap& b) {
    // Order is ignored: same size plus every key of a found in b with an equal value.
    if (a.Size() != b.Size()) return false;
    for (const auto& [key, value] : a.Entries()) {
        const std::string* other = b.Find(key);
        if (!other || *other != value) return false;
    }
    return true;
}

// The exact texts stored in the "savePassword" and "setProgram" fields, so comparisons below are
// text comparisons.
const char* FlagText(bool on) { return on ? "true" : "false"; }

}  // namespace

ConnectionFiles& ConnectionFiles::Instance() {
    static ConnectionFiles instance;
    return instance;
}

// With no options set yet, the user's own file is used.
bool ConnectionFiles::IsShared() const { return options_ && options_->IsSharedConfig(); }

ConnectionFileState ConnectionFiles::ReadFile(const std::string& path, ConnectionStore* store) {
    return Inspect(path, store, true);
}

ConnectionFileState ConnectionFiles::Inspect(const std::string& path, ConnectionStore* store, bool report,
                                             std::string* text) {
    // A missing file is not an error and shows no message even when reporting.
    if (!orvo::files::Exists(path, true)) return ConnectionFileState::Missing;

    struct stat st {};
    // A failed stat counts as Empty, the same as a zero-length file.
    if (stat(path.c_str(), &st) != 0 || st.st_size <= 0) {
        if (report) orvo::msgbox::Message("ERROR: Empty config file: " + path);
        return ConnectionFileState::Empty;
    }

    std::string bytes;
    long long count = 0;
    if (!ReadBytes(path, st.st_size, &bytes, &count)) return ConnectionFileState::Unreadable;
    if (count < static_cast<long long>(st.st_size)) {
        if (report) {
            orvo::msgbox::Message("ERROR: config file read (" + std::to_string(count) + " of " +
                                  std::to_string(static_cast<long long>(st.st_size)) + " bytes): " + path);
        }
        return ConnectionFileState::Unreadable;
    }

    std::vector<std::string> unreadable;
    const ConnectionFileState state = ParseConnectionJson(bytes, store, &unreadable);
    if (text) *text = bytes;
    // Shown once per process for the singleton, however many files or sessions have unreadable
    // passwords; only the first session is named.
    if (!unreadable.empty() && report && !passwordErrorShown_) {
        // The stored text stays in the file until a new password is typed.
        passwordErrorShown_ = true;
        orvo::msgbox::Message("The saved password of session " + unreadable.front() + " in " + path +
                              " could not be read; it was kept as it was. Please enter the password.");
    }
    // Also once per process, independent of the password message.
    if (state == ConnectionFileState::Invalid && report && !formatErrorShown_) {
        formatErrorShown_ = true;
        orvo::msgbox::Message("ERROR: invalid format for config file " + path);
    }
    return state;
}

bool ConnectionFiles::LoadFile(const std::string& path, ConnectionStore* store) {
    if (!store) return false;
    const ConnectionFileState state = ReadFile(path, store);
    // Ambiguous counts as loaded here, though SaveTo will not write over an Ambiguous file.
    return state == ConnectionFileState::Loaded || state == ConnectionFileState::Ambiguous;
}

bool ConnectionFiles::Load(ConnectionStore* store) {
    if (!store) return false;
    return LoadFile(GetConnectionFilePath(IsShared()), store);
}

bool ConnectionFiles::Save(const ConnectionStore* store) {
    if (!store) return false;
    const bool shared = IsShared();
    return SaveTo(GetConnectionFilePath(shared), store, shared ? kSharedFileMode : kUserFileMode,
                  shared ? kSharedFolderMode : kUserFolderMode);
}

bool ConnectionFiles::SaveTo(const std::string& path, const ConnectionStore* store, unsigned fileMode,
                             unsigned folderMode) {
    if (!store || path.empty()) return false;

    // Never replace a file that does not load cleanly by what was built
    // without it: keep it for the user to mend. An empty file holds nothing.
    ConnectionStore scratch;
    std::string previous;
    // Inspected silently into a throwaway store; only the state and the file's current text are
    // kept.
    const ConnectionFileState existing = Inspect(path, &scratch, false, &previous);
    // Every state but Missing, Loaded and Empty blocks the save, so a file that merely loads as
    // Ambiguous is also kept as it is.
    if (existing != ConnectionFileState::Missing && existing != ConnectionFileState::Loaded &&
        existing != ConnectionFileState::Empty) {
        orvo::msgbox::Message("ERROR: config file " + path +
                              " could not be read cleanly; it was kept and the changes were not saved.");
        return false;
    }

    std::string text;
    // The file's current text goes to the writer along with the store; on failure nothing is
    // written.
    if (!WriteConnectionJson(store, true, previous, &text)) {
        orvo::msgbox::Message("ERROR: could not encrypt a password; config file " + path + " was not saved.");
        return false;
    }
    if (!WriteWholeFile(path, text, fileMode, folderMode)) {
        orvo::msgbox::Message("ERROR: could not write config file " + path);
        return false;
    }
    return true;
}

bool ConnectionFiles::LoadSettings(const std::string& title, const std::string& user, ConnectionStore* store) {
    if (!store) return false;
    const std::string path = GetSettingsFilePath(title, user);
    // A refused name gives an empty path and fails without touching any file.
    return !path.empty() && LoadFile(path, store);
}

bool ConnectionFiles::SaveSettings(const std::string& title, const std::string& user,
                                   const ConnectionStore* store) {
    if (!store) return false;
    const std::string path = GetSettingsFilePath(title, user);
    // Settings files always get the owner-only modes, whether or not the shared configuration is
    // in use.
    return !path.empty() && SaveTo(path, store, kUserFileMode, kUserFolderMode);
}

std::string ConnectionFiles::GetDefaultConnection() {
    ConnectionStore store;
    // A failed load leaves the store empty, so the answer is then whatever the empty store gives.
    Load(&store);
    return store.GetParameter("default_connection");
}

bool ConnectionFiles::SetDefaultConnection(const std::string& title) {
    ConnectionStore store;
    Load(&store);
    store.SetParameter("default_connection", title);
    // The whole file is rewritten; SaveTo still refuses when the file on disk does not load
    // cleanly.
    return Save(&store);
}

bool ConnectionFiles::HasConnection(const std::string& title) {
    ConnectionStore store;
    Load(&store);
    return store.HasConnection(title);
}

bool ConnectionFiles::ApplyServerSettings(const ServerSettings* settings, const std::string& title) {
    if (!settings) return false;
    ConnectionStore store;
    Load(&store);
    Connection* profile = store.FindConnection(title);
    if (!profile) return false;

    // Compared before the profile's tokens are cleared; the refill below takes the settings'
    // order.
    const bool tokensChanged = !SameClientTokens(settings->GetClientTokens(), profile->GetClientTokens());
    profile->ClearClientTokens();
    for (const auto& [key, value] : settings->GetClientTokens().Entries()) profile->SetClientToken(key, value);

    const bool changed = tokensChanged ||
                         profile->GetValue("supported_applications") != settings->supported_applications ||
                         profile->GetValue("savePassword") != FlagText(settings->savePassword) ||
                         profile->GetValue("setProgram") != FlagText(settings->setProgram);
    // Nothing is saved and false is returned when nothing differs, as also when the profile is
    // missing; the token refill above is then discarded with the store.
    if (!changed) return false;

    profile->SetValue("supported_applications", settings->supported_applications);
    if (settings->savePassword) {
        profile->SetValue("savePassword", "true");
    } else {
        // Turning password saving off also clears the stored password; turning program setting off
        // clears "program" and "wr".
        profile->SetValue("password", "");
        profile->SetValue("savePassword", "false");
    }
    if (settings->setProgram) {
        profile->SetValue("setProgram", "true");
    } else {
        profile->SetValue("program", "");
        profile->SetValue("wr", "");
        profile->SetValue("setProgram", "false");
    }
    return Save(&store);
}

bool ConnectionFiles::Migrate() {
    // Migration only ever concerns the user's own file and only when it does not exist yet.
    if (IsShared()) return false;
    if (orvo::files::Exists(GetConnectionFilePath(false), true)) return false;
    const std::string legacyPath = GetLegacyConfigPath();
    // Without a legacy config, the shared default file is copied instead, if there is one.
    if (!orvo::files::Exists(legacyPath, true)) return CopyDefaultConnectionFile();

    LegacyConfig legacy(legacyPath);
    ConnectionStore store;
    legacy.ConvertTo(&store);
    // True only when the converted store was written, which tells LoadAndMigrate to load again.
    return SaveTo(GetConnectionFilePath(false), &store, kUserFileMode, kUserFolderMode);
}

void ConnectionFiles::LoadAndMigrate(ConnectionStore* store) {
    ConnectionStore scratch;
    // A null store still runs the load and migration, into a throwaway store.
    ConnectionStore* target = store ? store : &scratch;
    Load(target);
    if (Migrate()) Load(target);
}

bool ConnectionFiles::WriteCreatedSession(const std::string& title, const std::string& host,
                                          const std::string& user, bool makeDefault, bool overwrite) {
    if (title.empty() || host.empty()) return false;
    ConnectionStore store;
    LoadAndMigrate(&store);
    // An existing title without overwrite leaves the file untouched and returns false.
    if (store.HasConnection(title) && !overwrite) return false;
    store.SetConnectionValue(title, "title", title);
    store.SetConnectionValue(title, "host", host);
    store.SetConnectionValue(title, "user", user);
    // Only the three fields and the default are set; other fields of an overwritten profile stay.
    if (makeDefault) store.SetParameter("default_connection", title);
    return Save(&store);
}

std::string GetSharedDataFolder() { return orvo::paths::Join(orvo::paths::ProgramDataFolder(), "orvo/"); }

std::string GetConnectionFilePath(bool shared) {
    // The shared file lies under the machine-wide program data folder, the user file under
    // GetDataFolder.
    return shared ? GetSharedDataFolder() + kSharedFileName : GetDataFolder() + kUserFileName;
}

std::string GetLegacyConfigPath() { return GetDataFolder() + "orvo.cfg"; }

std::string GetSettingsFilePath(const std::string& title, const std::string& user) {
    // Both names may come from the host: they must not lead out of the folder.
    const std::string name = title + "~" + user + kSettingsSuffix;
    if (!orvo::paths::IsPlainFileName(name)) {
        orvo::debug::Output("refused settings file name for profile and user with a path separator");
        return std::string();
    }
    return GetDataFolder() + name;
}

bool DeleteSettingsFile(const std::string& title, const std::string& user) {
    const std::string path = GetSettingsFilePath(title, user);
    if (path.empty()) return false;
    if (unlink(path.c_str()) == 0) return true;
    // A file that is already gone counts as deleted.
    return errno == ENOENT;
}

bool CopyDefaultConnectionFile() { return ConnectionFiles::Instance().CopyDefaultConnectionFile(); }

bool ConnectionFiles::CopyDefaultConnectionFile() {
    if (IsShared()) return false;
    const std::string source = GetConnectionFilePath(true);
    if (!orvo::files::Exists(source, true)) return false;
    const std::string target = GetConnectionFilePath(false);
    if (!MakeDataFolder(orvo::files::FolderOf(target), kUserFolderMode)) return false;
    // Copies only when the user file does not exist, since the link step never replaces a target.
    return CopyWithoutReplacing(source, target, kUserFileMode);
}

bool MakeDataFolder(const std::string& folder, unsigned mode) {
    if (!orvo::paths::MakeFolders(folder, mode)) return false;
    // A folder made by an older version may be open to others: a user's
    // own folder is brought to the mode a new one gets. Others' folders
    // (the shared one, made by an administrator) are left alone.
    struct stat st {};
    // Tightened only when the folder belongs to the effective user, has bits beyond the wanted
    // mode, and the wanted mode grants nothing to group or others. With mode 0700, an existing
    // 0755 folder has 0755 & ~0700 = 055 left, so it is brought to 0700. With mode 0755 the test
    // fails and nothing changes.
    if (stat(folder.c_str(), &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 07777 & ~mode) != 0 &&
        (mode & 077) == 0) {
        chmod(folder.c_str(), mode);
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& text, unsigned fileMode, unsigned folderMode) {
    if (!MakeDataFolder(orvo::files::FolderOf(path), folderMode)) return false;
    // The folder is made or tightened before the write, and the file gets fileMode through the
    // atomic write.
    return orvo::paths::WriteFileAtomic(path, text, fileMode);
}

std::string GetVersionString() { return "3.2002 revision " + std::to_string(2056); }

std::string GetClientId(bool fipsMode) {
    std::string flags = fipsMode ? "FIPS1;" : "FIPS0;";
    std::erase(flags, ' ');
    // With no query set, the id is "KOV-RUNNER(FIPS0;)".
    return "KOV-RUNNER(" + flags + ")";
}

std::string GetClientId() {
    const std::function<bool()>& query = FipsModeQuery();
    return GetClientId(query ? query() : false);
}

// Replaces any earlier query; an empty function makes GetClientId report FIPS off again.
void SetFipsModeQuery(std::function<bool()> query) { FipsModeQuery() = std::move(query); }
