/*
 * Manages the launcher's data folder. It finds the folder and, for a manifest name, its client
 * cache ("cache_5") and browser cache ("data_5/cef_cache"). It checks the cache's version stamp
 * against the host's version. When the two differ, it renames each old cache to a free ".purge"
 * name and makes a fresh stamped folder, asking the user through message boxes when a rename
 * fails. On the background thread started by StartBackgroundOperations, the purge and encryption
 * methods walk the tree with ClassifyTree. That walk sorts each entry into an encrypted list or a
 * plain list. PurgeCaches later finds the ".purge" folders that MoveExpiredCache left behind and
 * deletes them.
 */
#include "launcher/connection/data_directory_manager.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <set>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "launcher/app/launch_token.h"
#include "launcher/app/logger.h"
#include "launcher/app/runner_options.h"
#include "launcher/connection/data_directory_operation.h"
#include "platform/winapi/efs.h"
#include "platform/helpers/files.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"
#include "platform/helpers/text.h"

namespace {

using orvo::text::Format;

// PurgeLogs, PurgeCaches and PurgeDataFiles only act when the data folder's last component is
// exactly this name.
constexpr const char* kDataFolderName = "orvo";
// Files up to one day old are never purged, and each purge limit in days is multiplied by this.
constexpr long long kDaySeconds = 86400;
// Bounds MoveAside's retries when another process takes the chosen ".purge" name between the
// existence check and the rename.
constexpr int kNameRaceRetries = 100;

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Gives the text after the last '/', or the whole path when there is none; "a/b/" gives "".
std::string LastComponent(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Never through a symbolic link: the data folder's walks stay inside it.
// The names of a folder's entries (hidden ones too), sorted; false when it
// cannot be listed.
bool ListFolder(const std::string& folder, std::vector<std::string>* names) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        names->push_back(name);
    }
    closedir(dir);
    // Sorting makes walks visit a parent before anything deeper inside it, which the removal loops
    // in PurgeCaches and PurgeDataFiles rely on.
    std::sort(names->begin(), names->end());
    return true;
}

// Anything that is not a folder, such as a file or a link, counts as a file, so only a tree of
// empty folders answers false.
bool HasAnyFileBelow(const std::string& folder) {
    std::vector<std::string> names;
    if (!ListFolder(folder, &names)) return true;  // unreadable: not known to be empty
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        if (!orvo::files::IsFolder(path, false) || HasAnyFileBelow(path)) return true;
    }
    return false;
}

// Levels of `path` below the folder `base` (a direct entry is 1).
int LevelsBelow(const std::string& path, const std::string& base) {
    // Counts the slashes after the base's length without checking the prefix. For example, base
    // "/h/orvo" and "/h/orvo/m/data_5/x" leave "/m/data_5/x", which gives 3.
    if (path.size() <= base.size()) return 0;
    return static_cast<int>(std::count(path.begin() + static_cast<long>(base.size()), path.end(), '/'));
}

// Makes the folder's missing parents, then the folder itself, which must be new.
bool CreateNewFolder(const std::string& folder) {
    // Parents are made at 0755, skipping a root-only parent (slash at 0). The final mkdir fails
    // when the folder already exists, so success means the folder is new.
    auto slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !orvo::paths::MakeFolders(folder.substr(0, slash), 0755))
        return false;
    return mkdir(folder.c_str(), 0755) == 0;
}

}  // namespace

const char* const DataDirectoryManager::kVersionFileName = ".zi5cache";

// The purge days keep their initial values unless both the options and their server settings
// exist.
DataDirectoryManager::DataDirectoryManager(RunnerOptions* options, uint32_t targetId)
    : targetId_(targetId), options_(options) {
    if (options_) {
        if (const ServerSettings* settings = options_->GetServerSettings()) {
            bv4PurgeDays_ = settings->bv4_purge_days;
            zi5PurgeDays_ = settings->zi5_purge_days;
        }
    }
}

DataDirectoryManager::~DataDirectoryManager() = default;

// Removes at most one trailing separator, so "/h/orvo/" becomes "/h/orvo" and both the appended
// "/" and LastComponent work.
std::string DataDirectoryManager::DataFolderPath() const {
    std::string folder = GetDataFolder();
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

std::string DataDirectoryManager::CacheFolder(const std::string& manifestName, int kind) const {
    // The manifest name comes from the host: one plain folder name or none.
    if (!manifestName.empty() && !orvo::paths::IsPlainFileName(manifestName)) return std::string();
    std::string folder = DataFolderPath() + "/";
    if (!manifestName.empty()) folder += manifestName + "/";
    // For "/h/orvo" and manifest "m", this gives "/h/orvo/m/cache_5" or
    // "/h/orvo/m/data_5/cef_cache". With no manifest it gives "/h/orvo/cache_5". A refused name
    // gives "", which callers treat as no folder.
    return folder + (kind == kClientCache ? "cache_5" : "data_5/cef_cache");
}

void DataDirectoryManager::LogInfo(const std::string& text) { Logger::Get().Log(text, 0, false, true, false); }

void DataDirectoryManager::LogError(const std::string& text) { LogInfo("ERROR: " + text); }

// --- cache version (GUI thread) ----------------------------------------------

std::string DataDirectoryManager::ReadCacheVersion(const std::string& manifestName) const {
    // Gives "" for a refused name, a missing or irregular stamp file, or a failed read, so a
    // non-empty host version never matches these cases.
    std::string folder = CacheFolder(manifestName, kClientCache);
    std::string version;
    if (folder.empty() || !orvo::files::IsRegularFile(folder + "/" + kVersionFileName, false) ||
        !orvo::paths::ReadFile(folder + "/" + kVersionFileName, &version))
        return std::string();
    return version;
}

bool DataDirectoryManager::IsCacheVersionCurrent(const std::string& manifestName, const std::string& hostVersion) {
    LogInfo("Server cache version: " + hostVersion);
    // Without options, or with the no-cache option, the cache counts as outdated and is renewed.
    if (!options_) return false;
    if (options_->IsNoCache()) {
        LogInfo("Server cache DISABLED by option!");
        return false;
    }
    // A host (or a start without a manifest) that names no version asks for
    // no renewal; the updater's digests still check every file.
    if (hostVersion.empty()) return true;
    std::string local = ReadCacheVersion(manifestName);
    LogInfo("Local cache version: " + local);
    // An exact byte comparison with no trimming; CreateStampedCache writes the host text
    // unchanged, so a fresh stamp matches.
    return hostVersion == local;
}

bool DataDirectoryManager::RenameNoReplace(const std::string& from, const std::string& to, int* error) {
    // RENAME_NOREPLACE fails with EEXIST instead of overwriting an existing target; `error` is
    // written only on failure.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    *error = errno;
    return false;
}

// One try at moving the folder to the first free ".purge" name.
bool DataDirectoryManager::MoveAside(const std::string& folder) {
    // Each round takes the first free name. For example, with "x.purge" and "x.purge.1" present,
    // it tries "x.purge.2". Only EEXIST starts another round; any other error, or 100 lost races,
    // answers false.
    for (int race = 0; race < kNameRaceRetries; ++race) {
        std::string target = folder + ".purge";
        for (int n = 1; orvo::files::Exists(target); ++n) target = folder + ".purge." + std::to_string(n);
        if (race == 0) LogInfo(Format("Moving expired cache (%s) to %s", folder.c_str(), target.c_str()));
        int error = 0;
        if (RenameNoReplace(folder, target, &error)) return true;
        if (error != EEXIST) return false;  // the name was taken meanwhile: take the next
    }
    return false;
}

bool DataDirectoryManager::CreateStampedCache(const std::string& folder, const std::string& hostVersion,
                                              bool* created) {
    *created = CreateNewFolder(folder);
    if (!*created) return false;
    std::string file = folder + "/" + kVersionFileName;
    // If the write fails, the new folder has no stamp; ReadCacheVersion then gives "" and the next
    // start renews the cache again.
    if (!orvo::paths::WriteFileAtomic(file, hostVersion)) {
        LogError("User prompt: " +
                 Format("Failed to create cache version file %s. Please reboot contact Morwen Support.", file.c_str()));
        return false;
    }
    LogInfo(Format("Set cache version to %s in file %s", hostVersion.c_str(), file.c_str()));
    return true;
}

bool DataDirectoryManager::MoveExpiredCache(const std::string& manifestName, const std::string& hostVersion) {
    if (!manifestName.empty() && !orvo::paths::IsPlainFileName(manifestName)) {
        LogError("Refused cache folder of the manifest name " + manifestName);
        return false;
    }
    bool result = false;
    bool moveFailed = false;
    // The client cache is handled before the browser cache, and moveFailed carries over from the
    // first to the second.
    for (int kind : {kClientCache, kBrowserCache}) {
        std::string folder = CacheFolder(manifestName, kind);
        bool moved = false;
        if (orvo::files::Exists(folder)) {
            moved = MoveAside(folder);
            const char* prompts[3][2] = {
                {"This software is being updated. Please close all Morwen sessions and press OK try again.",
                 "Software Update"},
                {"Unable to remove the %s folder. Please remove this folder and press OK to try once more. If "
                 "you are unable to remove this folder, reboot and try again or contact Morwen Support.",
                 "Software Update"},
                {"Unable to remove the %s folder. Cannot connect to remote system. Please reboot or contact "
                 "Morwen Support.",
                 "Connection Aborted"}};
            // Traced: the first MoveAside fails, so prompt 0 is shown and the move retried; that
            // fails, so prompt 1 and another retry. If that also fails, prompt 2 announces the
            // abort with no retry, and moved stays false.
            for (int i = 0; !moved && i < 3; ++i) {
                std::string text = Format(prompts[i][0], folder.c_str());
                LogError("User prompt: " + text);
                orvo::msgbox::Show(prompts[i][1], text);
                if (i < 2) moved = MoveAside(folder);
            }
            if (!moved) {
                // The old cache stays; the user was told the start is aborted.
                moveFailed = true;
                // Skips creation, because a new folder cannot take the old cache's name while the
                // old cache is still there.
                continue;
            }
        } else if (moveFailed) {
            continue;
        }
        bool created = false;
        if (CreateStampedCache(folder, hostVersion, &created)) result = true;
        // If the folder cannot be made, the whole call ends at once with an abort prompt, even on
        // the first kind.
        if (!created) {
            std::string text = Format(
                "Unable to create %s folder. Cannot connect to remote system. Please reboot contact Morwen Support.",
                folder.c_str());
            LogError("User prompt: " + text);
            orvo::msgbox::Show("Connection Aborted", text);
            return false;
        }
    }
    // True only when at least one stamp was written and every existing cache was moved aside.
    return result && !moveFailed;
}

// --- background thread -------------------------------------------------------

bool DataDirectoryManager::StartBackgroundOperations() {
    // A second call answers false without starting anything; if Start fails, threadStarted_ stays
    // false and a later call tries again.
    if (threadStarted_) return false;
    LogInfo("Started background operations...");
    threadStarted_ = DataDirectoryManagerOperation::Start(this);
    return threadStarted_;
}

void DataDirectoryManager::PostComplete() {
    EventTargetHandler::PostResult(targetId_, EVT_BACKGROUND_OPERATIONS, kOperationsComplete);
}

// --- classification ----------------------------------------------------------

void DataDirectoryManager::ClassifyEntry(const std::string& path, std::vector<std::string>* list, bool wantEncrypted,
                                         bool checkStatus, bool includeFolders) {
    // The suffix matches both "desktop.ini" and "Desktop.ini"; such a regular file is deleted and
    // never listed.
    if (EndsWith(path, "esktop.ini") && orvo::files::IsRegularFile(path, false)) {
        unlink(path.c_str());
        return;
    }
    // With status checks on, entries already in the wanted state are skipped, so the lists hold
    // only entries to change; an unreadable status keeps the entry listed.
    if (checkStatus) {
        orvo::efs::Status status;
        if (orvo::efs::GetStatus(path, &status) &&
            ((status == orvo::efs::Status::Encrypted && wantEncrypted) ||
             (status == orvo::efs::Status::Encryptable && !wantEncrypted)))
            return;
    }
    if (includeFolders || !orvo::files::IsFolder(path, false)) list->push_back(path);
}

// At depth 0, only data_4 and data_5 are encrypted. Everything under an encrypted entry is
// encrypted too. At depth 1, folders are encrypted unless they are cache_4, cache_5 or a
// cache_5.purge name, or unless their parent ends in cache_4 or crash. Deeper entries, and all
// files, are plain. For example, "/h/orvo/m/data_5/cef_cache.purge" is encrypted and
// "/h/orvo/m/cache_5" is plain.
void DataDirectoryManager::ClassifyTree(const std::string& folder, std::vector<std::string>* encrypted,
                                        std::vector<std::string>* plain, int depth, bool insideEncrypted,
                                        bool checkStatus, bool includeFolders) {
    std::vector<std::string> names;
    if (!ListFolder(folder, &names)) {
        LogError("failed to open " + folder);
        return;
    }
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        bool isFolder = orvo::files::IsFolder(path, false);
        bool toEncrypted;
        if (depth == 0) {
            toEncrypted = name == "data_4" || name == "data_5";
        } else if (insideEncrypted) {
            toEncrypted = true;
        } else if (depth == 1) {
            bool plainEntry = !isFolder || Contains(name, "cache_5.purge") || name == "cache_4" ||
                              name == "cache_5" || EndsWith(folder, "cache_4") || EndsWith(folder, "crash");
            toEncrypted = !plainEntry;
        } else {
            toEncrypted = false;
        }
        ClassifyEntry(path, toEncrypted ? encrypted : plain, toEncrypted, checkStatus, includeFolders);
        // The folder is recursed into with its own class as insideEncrypted, and only if it is
        // still a folder after ClassifyEntry.
        if (isFolder && orvo::files::IsFolder(path, false))
            ClassifyTree(path, encrypted, plain, depth + 1, toEncrypted, checkStatus, includeFolders);
    }
}

// --- purges --------------------------------------------------------------------

bool DataDirectoryManager::RemoveTree(const std::string& path) {
    std::error_code ec;
    // The error_code form never throws; on an error, the code is logged and false returned.
    std::filesystem::remove_all(path, ec);  // removes links, never what they point to
    if (ec) {
        LogError("Failed to remove directory: " + path + " (error: " + std::to_string(ec.value()) + ")");
        return false;
    }
    LogInfo("Removed directory: " + path);
    return true;
}

void DataDirectoryManager::DeleteFilesByExtension(const std::string& folder, const std::string& extension) {
    std::string base = EndsWith(folder, "/") ? folder : folder + "/";
    std::vector<std::string> names;
    if (!ListFolder(base, &names)) return;
    // For "txt", a name ending in ".TXT" passes this filter, but the file is then kept because
    // EndsWith is case-sensitive; a folder named "old.txt" is recursed into, and other folders are
    // not.
    const std::string pattern = "." + extension;
    for (const std::string& name : names) {
        // The listing matches "*.ext" without regard to case; deletion wants the exact ending.
        if (name.size() < pattern.size() ||
            strcasecmp(name.c_str() + name.size() - pattern.size(), pattern.c_str()) != 0)
            continue;
        std::string path = base + name;
        if (orvo::files::IsFolder(path, false))
            DeleteFilesByExtension(path, extension);
        else if (EndsWith(name, extension))
            unlink(path.c_str());
    }
}

namespace {

// Only the data folder itself ("orvo") is maintained; "myorvo" or a folder
// of any other name is left alone.
bool IsExpectedDataFolder(const std::string& d) { return LastComponent(d) == kDataFolderName; }

}  // namespace

void DataDirectoryManager::PurgeLogs() {
    std::string d = DataFolderPath();
    if (!IsExpectedDataFolder(d)) {
        LogError("Could not purge old logs, invalid named directory(" + d + ")");
        return;
    }
    std::string logs = d + "/logs";
    if (!orvo::files::IsFolder(logs, false)) return;
    DeleteFilesByExtension(logs, "txt");
    // Fails harmlessly when non-.txt files or folders remain.
    rmdir(logs.c_str());  // only when empty
}

void DataDirectoryManager::PurgeCaches() {
    std::string d = DataFolderPath();
    if (!IsExpectedDataFolder(d)) {
        LogError("Could not purge cache, invalid named directory(" + d + ")");
        return;
    }
    std::vector<std::string> encrypted, plain;
    // No status checks and folders included, so every entry, folders too, appears in exactly one
    // list.
    ClassifyTree(d, &encrypted, &plain, 0, false, false, true);
    std::set<std::string> marked;
    // Matches MoveAside's names. Client caches ("cache_5.purge…") land in the plain list; browser
    // caches ("cef_cache.purge…") sit under an encrypted data_5 and land in the encrypted list.
    for (const std::string& path : plain)
        if (Contains(LastComponent(path), "cache_5.purge") && orvo::files::IsFolder(path, false)) marked.insert(path);
    for (const std::string& path : encrypted)
        if (Contains(LastComponent(path), "cef_cache.purge") && orvo::files::IsFolder(path, false)) marked.insert(path);
    if (marked.empty()) return;
    LogInfo("Purging " + std::to_string(marked.size()) + " old cache folders");
    // The set is sorted, so a parent is removed first; the Exists check then skips marked folders
    // that went with it.
    for (const std::string& path : marked)
        if (orvo::files::Exists(path)) RemoveTree(path);
}

void DataDirectoryManager::PurgeDataFiles() {
    LogInfo("Purging temp files...");
    std::string d = DataFolderPath();
    if (!IsExpectedDataFolder(d)) return;
    if (bv4PurgeDays_ < 1 && zi5PurgeDays_ < 1) {
        LogInfo("Data file purge is DISABLED");
        return;
    }
    LogInfo("Data file purge started on entire homedir: " + d);

    std::vector<std::string> encrypted, plain;
    ClassifyTree(d, &encrypted, &plain, 0, false, false, true);

    const long long now = static_cast<long long>(std::time(nullptr));
    std::vector<std::string> deepFolders;
    int examined = 0;
    int attempted = 0;
    for (const std::string& path : encrypted) {
        struct stat st {};
        // lstat does not follow links, so a link counts as a file and its own modification time is
        // used.
        bool known = lstat(path.c_str(), &st) == 0;
        if (known && S_ISDIR(st.st_mode)) {
            // Only folders at least three levels down are gathered. For example,
            // "/h/orvo/m/data_5/sub" gives 3, while "/h/orvo/m/data_5" gives 2.
            if (LevelsBelow(path, d) > 2) deepFolders.push_back(path);
            continue;
        }
        if (Contains(path, "orvotoolbar") || Contains(path, "/Fernholt") || Contains(path, "/acu/") ||
            EndsWith(path, ".ini") || EndsWith(path, ".cfg") || !Contains(path, "/orvo/"))
            continue;
        ++examined;
        // A modification time that cannot be read counts as older than any limit.
        long long age = known ? now - static_cast<long long>(st.st_mtime) : (1LL << 62);
        if (age <= kDaySeconds) continue;
        // For example, with zi5PurgeDays_ 7, a data_5 file aged 8 days (691200 s) passes 604800 s
        // and is unlinked.
        int days = Contains(path, "/data_4/") ? bv4PurgeDays_ : zi5PurgeDays_;
        if (days < 1) continue;
        if (age > static_cast<long long>(days) * kDaySeconds) {
            ++attempted;
            if (unlink(path.c_str()) != 0) LogError("could not purge file " + path);
        }
    }

    LogInfo("Purge Settings:");
    LogInfo("  BV4 data files purge over " + std::to_string(bv4PurgeDays_) + " day(s)");
    LogInfo("  ZI5 data files purge over " + std::to_string(zi5PurgeDays_) + " day(s)");
    LogInfo("  other files purge over 1 day");
    // Every examined file counts: a total one short could name more old
    // files than there were files.
    const std::string shownTotal = std::to_string(examined);
    if (attempted == 0)
        LogInfo("Nothing to purge among the " + shownTotal + " file(s)...");
    else
        LogInfo("Attempted to purge " + std::to_string(attempted) + " old file(s) of " + shownTotal +
                " total file(s)");

    // These are in walk order, parent first; removing a parent takes its children, which the
    // IsFolder check then skips.
    for (const std::string& folder : deepFolders)
        if (orvo::files::IsFolder(folder, false) && !HasAnyFileBelow(folder)) RemoveTree(folder);
}

void DataDirectoryManager::ApplyEncryption() {
    // Runs once per manager, even if the first pass failed partway; busy_ (if set) brackets the
    // work.
    if (encryptionDone_) return;
    encryptionDone_ = true;
    if (busy_) busy_(true);
    LogInfo("Encrypting data directory...");

    std::string d = DataFolderPath();
    std::vector<std::string> encrypted, plain;
    // With status checks on, the lists hold only entries whose state must change; the data folder
    // itself is classified as plain and decrypted if needed.
    ClassifyTree(d, &encrypted, &plain, 0, false, true, true);
    ClassifyEntry(d, &plain, false, true, true);
    // The results of Encrypt and Decrypt are not checked; a failure is neither logged nor retried.
    for (const std::string& path : encrypted) orvo::efs::Encrypt(path);
    for (const std::string& path : plain) orvo::efs::Decrypt(path);

    if (busy_) busy_(false);
}
