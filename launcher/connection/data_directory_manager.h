// Keeps the per-user data folder in order around a client start: on the GUI
// thread it checks the local cache's version against the host's and moves
// expired caches aside; after the client has started, a detached thread
// removes old logs, moved-aside caches and old data files, and brings the
// file-system encryption of the folder's contents into line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class RunnerOptions;

class DataDirectoryManager {
public:
    // Kinds of cache folder inside the data folder.
    // EVT_BACKGROUND_OPERATIONS: the operation thread has ended.
    static constexpr int kOperationsComplete = 2;
    static constexpr int kClientCache = 0;  // <manifest>/cache_5
    static constexpr int kBrowserCache = 1; // <manifest>/data_5/cef_cache
    static const char* const kVersionFileName;  // ".zi5cache"

    DataDirectoryManager(RunnerOptions* options, uint32_t targetId);
    virtual ~DataDirectoryManager();

    DataDirectoryManager(const DataDirectoryManager&) = delete;
    DataDirectoryManager& operator=(const DataDirectoryManager&) = delete;

    // GUI thread.
    bool IsCacheVersionCurrent(const std::string& manifestName, const std::string& hostVersion);
    bool MoveExpiredCache(const std::string& manifestName, const std::string& hostVersion);
    std::string ReadCacheVersion(const std::string& manifestName) const;

    // Starts the background thread once; false when it was already started
    // or could not be created.
    bool StartBackgroundOperations();

    // The thread's steps, in order.
    void PurgeLogs();
    void PurgeCaches();
    void PurgeDataFiles();
    void ApplyEncryption();
    // EVT_BACKGROUND_OPERATIONS code 2 to the target: the thread's last use of the manager.
    void PostComplete();

    // Puts every entry below `folder` on the encrypted or the plain list by
    // the data folder's layout (depth 0 = the data folder's own entries).
    void ClassifyTree(const std::string& folder, std::vector<std::string>* encrypted,
                      std::vector<std::string>* plain, int depth, bool insideEncrypted, bool checkStatus,
                      bool includeFolders);
    void ClassifyEntry(const std::string& path, std::vector<std::string>* list, bool wantEncrypted,
                       bool checkStatus, bool includeFolders);

    bool RemoveTree(const std::string& path);
    void DeleteFilesByExtension(const std::string& folder, const std::string& extension);

    void LogInfo(const std::string& text);
    void LogError(const std::string& text);

    // The cache folder of a kind, "" when the manifest name is not one plain name.
    std::string CacheFolder(const std::string& manifestName, int kind) const;
    // The data folder without its final separator (GetDataFolder's folder).
    virtual std::string DataFolderPath() const;

    // How the busy cursor is shown during the encryption pass (none by
    // default). It is called on the worker: a window's indicator hands the
    // request to the thread that owns the windows.
    using BusyIndicator = std::function<void(bool on)>;
    void SetBusyIndicator(BusyIndicator indicator) { busy_ = std::move(indicator); }

protected:
    // Renames without replacing an existing target; a seam for tests.
    virtual bool RenameNoReplace(const std::string& from, const std::string& to, int* error);

private:
    bool MoveAside(const std::string& folder);
    bool CreateStampedCache(const std::string& folder, const std::string& hostVersion, bool* created);

    uint32_t targetId_;
    RunnerOptions* options_;
    int bv4PurgeDays_ = 0;
    int zi5PurgeDays_ = 0;
    bool encryptionDone_ = false;
    bool threadStarted_ = false;
    BusyIndicator busy_;
};
