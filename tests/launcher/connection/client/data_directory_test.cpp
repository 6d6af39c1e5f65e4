/*
 * Tests DataDirectoryManager on a real data folder. It checks the cache version stamp and moving
 * stale caches aside, the age-based purge of data files, the purge of logs and of caches already
 * moved aside, the encryption pass that follows the folder layout, and the background thread that
 * runs them all. Results are checked on disk, in the log file opened in SetUp, and in the
 * message-box log. Two subclasses replace a rename or the folder path to reach failure paths that
 * real folders cannot easily produce.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

#include "event_recorder.h"
#include "launcher/app/events.h"
#include "launcher/app/launch_token.h"
#include "launcher/app/logger.h"
#include "launcher/app/remote_config.h"
#include "launcher/app/runner_options.h"
#include "launcher/connection/data_directory_manager.h"
#include "platform/winapi/efs.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// The number of seconds in one day, used to turn the purge ages into file times.
constexpr long long kDay = 86400;

// Builds a host configuration holding only the two purge periods in days. A period of 0 turns off
// the purge for that version.
void SetPurgeDays(RunnerOptions* options, int bv4, int zi5) {
    RemoteConfig config;
    ASSERT_TRUE(config.Parse("<orvo_runner><bv4_purge_days>" + std::to_string(bv4) +
                             "</bv4_purge_days><zi5_purge_days>" + std::to_string(zi5) +
                             "</zi5_purge_days></orvo_runner>"));
    options->SetServerSettings(&config);
}

class DataDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        data = GetDataFolder();
        // GetDataFolder ends with a separator, which is dropped so that paths can be joined with
        // "/".
        data.pop_back();
        fs::create_directories(data);
        logPath = orvo::test::TestRoot() + "/kelvor.log";
        Logger::Get().OpenLogFile(logPath);
        boxes = orvo::test::TestRoot() + "/boxes.log";
        setenv("ORVO_MSGBOX_LOG", boxes.c_str(), 1);
    }

    // A file below the data folder, last modified `days` ago.
    void Touch(const std::string& relative, double days = 0) {
        std::string path = data + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        orvo::test::WriteFile(path, "x");
        timespec times[2];
        // Both the access and the modification time go back by days * 86400 seconds, so 0.9 days
        // is 77760 seconds, just under a day old.
        times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - static_cast<time_t>(days * kDay);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        // AT_SYMLINK_NOFOLLOW sets the times on a link itself and never on its target.
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    // symlink_status makes a link count as present even when its target is missing.
    bool Has(const std::string& relative) const { return fs::exists(fs::symlink_status(data + "/" + relative)); }

    bool Logged(const std::string& text) const {
        // Only the end of each line is compared, so any text the logger puts in front of a message
        // is ignored.
        for (const std::string& line : ReadLines(logPath))
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
                return true;
        return false;
    }

    std::string data, logPath, boxes;
    RunnerOptions options;
};

// --- cache version and moving caches aside ----------------------------------

TEST_F(DataDirectory, CacheVersionIsCurrent) {
    struct Case {
        const char* what;
        // The version file is <data>/<manifest>/cache_5/.zi5cache, and its content is compared to
        // the host's version exactly, case included.
        const char* local;  // nullptr: no version file
        const char* host;
        bool noCache;
        bool current;
    } cases[] = {
        {"no version file", nullptr, "7", false, false},
        {"same version", "7", "7", false, true},
        {"other version", "6", "7", false, false},
        {"versions compare exactly", "v7", "V7", false, false},
        {"--nocache", "7", "7", true, false},
        {"the host names no version: the cache is kept", "6", "", false, true},
    };
    for (const Case& c : cases) {
        fs::remove_all(data + "/M");
        if (c.local) {
            fs::create_directories(data + "/M/cache_5");
            orvo::test::WriteFile(data + "/M/cache_5/.zi5cache", c.local);
        }
        options.SetNoCache(c.noCache);
        DataDirectoryManager manager(&options, 0);
        EXPECT_EQ(manager.IsCacheVersionCurrent("M", c.host), c.current) << c.what;
    }
    // These lines come from the "--nocache" case and the "other version" case, which write them to
    // the log.
    EXPECT_TRUE(Logged("Server cache DISABLED by option!"));
    EXPECT_TRUE(Logged("Local cache version: 6"));
}

TEST_F(DataDirectory, MovesBothCachesAsideAndStampsFreshOnes) {
    // Both caches, cache_5 and data_5/cef_cache, are filled so that both moves can be checked.
    Touch("M/cache_5/old.bin");
    Touch("M/data_5/cef_cache/old.bin");
    // Because ".purge" and ".purge.1" already exist, the move takes the first free name,
    // ".purge.2".
    fs::create_directories(data + "/M/cache_5.purge");
    fs::create_directories(data + "/M/cache_5.purge.1");

    DataDirectoryManager manager(&options, 0);
    ASSERT_TRUE(manager.MoveExpiredCache("M", "8"));

    EXPECT_TRUE(Has("M/cache_5.purge.2/old.bin"));
    EXPECT_TRUE(Has("M/data_5/cef_cache.purge/old.bin"));
    EXPECT_FALSE(Has("M/cache_5/old.bin"));
    // Each freshly created cache is stamped with the host's version, so the next version check
    // reports it as current.
    EXPECT_EQ(orvo::test::ReadFile(data + "/M/cache_5/.zi5cache"), "8");
    EXPECT_EQ(orvo::test::ReadFile(data + "/M/data_5/cef_cache/.zi5cache"), "8");
    EXPECT_TRUE(manager.IsCacheVersionCurrent("M", "8"));
    EXPECT_TRUE(Logged("Moving expired cache (" + data + "/M/cache_5) to " + data + "/M/cache_5.purge.2"));
}

TEST_F(DataDirectory, WithoutManifestNameTheCachesLieInTheDataFolder) {
    DataDirectoryManager manager(&options, 0);
    // An empty manifest name puts both caches directly in the data folder.
    ASSERT_TRUE(manager.MoveExpiredCache("", "3"));
    EXPECT_EQ(orvo::test::ReadFile(data + "/cache_5/.zi5cache"), "3");
    EXPECT_EQ(orvo::test::ReadFile(data + "/data_5/cef_cache/.zi5cache"), "3");
}

TEST_F(DataDirectory, ManifestNameNeverLeadsOutOfTheDataFolder) {
    DataDirectoryManager manager(&options, 0);
    // Names that climb out, hold a separator or are absolute are refused before anything is
    // created.
    for (const char* name : {"..", "../x", "a/b", "/abs"}) {
        EXPECT_FALSE(manager.IsCacheVersionCurrent(name, "1")) << name;
        EXPECT_FALSE(manager.MoveExpiredCache(name, "1")) << name;
    }
    EXPECT_FALSE(fs::exists(fs::path(data).parent_path() / "cache_5"));
    EXPECT_FALSE(fs::exists(fs::path(data).parent_path() / "x"));
}

// Renames that fail a given number of times.
class StuckManager : public DataDirectoryManager {
public:
    StuckManager(RunnerOptions* options, int failures) : DataDirectoryManager(options, 0), failures_(failures) {}

protected:
    bool RenameNoReplace(const std::string& from, const std::string& to, int* error) override {
        // Post-decrement: with failures_ at 2, the first two calls fail with EBUSY and the third
        // reaches the real rename.
        if (failures_-- > 0) {
            *error = EBUSY;
            return false;
        }
        return DataDirectoryManager::RenameNoReplace(from, to, error);
    }

private:
    int failures_;
};

TEST_F(DataDirectory, LockedCacheFolderPromptsThenGivesUp) {
    struct Case {
        // Each failed rename shows one box. After a failure the move is retried up to two more
        // times, so three failures end with "Connection Aborted" and a result of false.
        int failures;
        int prompts;
        bool result;
        const char* lastCaption;
    } cases[] = {
        {1, 1, true, "Software Update"},
        {2, 2, true, "Software Update"},
        {3, 3, false, "Connection Aborted"},
    };
    for (const Case& c : cases) {
        fs::remove_all(data);
        fs::remove(boxes);
        Touch("M/cache_5/old.bin");
        StuckManager manager(&options, c.failures);
        EXPECT_EQ(manager.MoveExpiredCache("M", "2"), c.result) << c.failures;
        auto lines = ReadLines(boxes);
        ASSERT_EQ(static_cast<int>(lines.size()), c.prompts) << c.failures;
        // The caption is the text before the tab in the box's log line.
        EXPECT_EQ(lines.back().substr(0, lines.back().find('\t')), c.lastCaption);
        // A cache that could not be moved is kept whole.
        EXPECT_EQ(Has("M/cache_5/old.bin"), !c.result) << c.failures;
    }
}

TEST_F(DataDirectory, CacheFolderThatCannotBeCreatedStopsTheStart) {
    // A file where the manifest's folder should be makes creating the cache folder fail, which
    // ends the start with one box.
    orvo::test::WriteFile(data + "/M", "a file where the manifest's folder belongs");
    DataDirectoryManager manager(&options, 0);
    EXPECT_FALSE(manager.MoveExpiredCache("M", "2"));
    auto lines = ReadLines(boxes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Connection Aborted\tUnable to create " + data +
                            "/M/cache_5 folder. Cannot connect to remote system. Please reboot contact Morwen "
                            "Support.");
}

// --- purges ----------------------------------------------------------------

TEST_F(DataDirectory, DataFilesArePurgedByTheirAges) {
    struct File {
        const char* path;
        double days;
        bool kept;
    };
    struct Case {
        // Only files in data_5 or data_4 folders and in the manifest's work folder are purged, and
        // only when older than that version's period. Named settings files and some subfolders are
        // kept; the .zi5data stamp is not.
        int bv4, zi5;
        std::vector<File> files;
    } cases[] = {
        {0, 7,
         {
             {"data_5/old.dat", 8, false},
             {"data_5/recent.dat", 2, true},
             {"data_5/within-a-day.dat", 0.9, true},
             {"data_5/settings.ini", 30, true},
             {"data_5/site.cfg", 30, true},
             {"data_5/Fernholt/old.dat", 30, true},
             {"data_5/acu/old.dat", 30, true},
             {"data_5/orvotoolbar.dat", 30, true},
             {"data_5/.zi5data", 30, false},
             {"data_4/old.dat", 30, true},  // BV4 purge off
             {"M/data_5/old.dat", 8, false},
             {"M/work/old.dat", 8, false},
             {"M/cache_5/old.dat", 30, true},  // caches are not data
             {"crash/dump/old.dat", 30, true},
             {"cache_4/sub/old.dat", 30, true},
             {"tmp/old.dat", 30, true},
             {"logs/old.txt", 30, true},
             {"top.dat", 30, true},
         }},
        {3, 0,
         {
             {"data_4/old.dat", 5, false},
             {"data_4/recent.dat", 2, true},
             {"data_5/old.dat", 30, true},  // ZI5 purge off
         }},
    };
    for (const Case& c : cases) {
        fs::remove_all(data);
        for (const File& f : c.files) Touch(f.path, f.days);
        // The purge periods are set on the shared options for each case; a period of 0 turns that
        // version's purge off.
        SetPurgeDays(&options, c.bv4, c.zi5);
        DataDirectoryManager manager(&options, 0);
        manager.PurgeDataFiles();
        for (const File& f : c.files) EXPECT_EQ(Has(f.path), f.kept) << f.path << " bv4 " << c.bv4;
    }
    // Both lines come from the log: the first from the second case, with ZI5 off, and the second
    // from the first case's count of removed files.
    EXPECT_TRUE(Logged("  ZI5 data files purge over 0 day(s)"));
    EXPECT_TRUE(Logged("Attempted to purge 4 old file(s) of 7 total file(s)"));
}

// The summary's total is every examined file: a count one short would read
// "2 old file(s) of 1 total" when all of them were old.
TEST_F(DataDirectory, PurgeSummaryCountsEveryExaminedFile) {
    struct File {
        const char* path;
        double days;
    };
    struct Case {
        std::vector<File> files;
        const char* summary;
    } cases[] = {
        {{{"data_5/old.dat", 30}, {"data_5/older.dat", 40}}, "Attempted to purge 2 old file(s) of 2 total file(s)"},
        {{{"data_5/old.dat", 30}, {"data_5/recent.dat", 2}}, "Attempted to purge 1 old file(s) of 2 total file(s)"},
        {{{"data_5/recent.dat", 2}}, "Nothing to purge among the 1 file(s)..."},
        {{{"data_5/settings.ini", 30}}, "Nothing to purge among the 0 file(s)..."},
    };
    SetPurgeDays(&options, 7, 7);
    for (const Case& c : cases) {
        fs::remove_all(data);
        for (const File& f : c.files) Touch(f.path, f.days);
        Logger::Get().OpenLogFile(logPath);  // empties it
        DataDirectoryManager manager(&options, 0);
        manager.PurgeDataFiles();
        EXPECT_TRUE(Logged(c.summary)) << c.summary << "\n" << orvo::test::ReadFile(logPath);
    }
}

TEST_F(DataDirectory, DataFilePurgeDisabledWithoutPeriods) {
    Touch("data_5/old.dat", 300);
    // With no host settings both periods are 0, so nothing is deleted and the log says the purge
    // is off.
    DataDirectoryManager manager(&options, 0);  // no host settings: both periods 0
    manager.PurgeDataFiles();
    EXPECT_TRUE(Has("data_5/old.dat"));
    EXPECT_TRUE(Logged("Data file purge is DISABLED"));
}

TEST_F(DataDirectory, EmptyDeepFoldersGoWithTheDataFiles) {
    Touch("data_5/a/b/c/old.dat", 30);
    Touch("data_5/a/b/kept/new.dat", 0);
    // An empty chain four levels deep is pruned up to, but not including, its second level.
    fs::create_directories(data + "/data_5/x/y/z/w");
    fs::create_directories(data + "/data_5/shallow");
    SetPurgeDays(&options, 0, 7);
    DataDirectoryManager manager(&options, 0);
    manager.PurgeDataFiles();
    EXPECT_FALSE(Has("data_5/a/b/c"));
    EXPECT_TRUE(Has("data_5/a/b/kept/new.dat"));
    EXPECT_FALSE(Has("data_5/x/y"));
    // Only folders three or more levels below the data folder go.
    EXPECT_TRUE(Has("data_5/x"));
    EXPECT_TRUE(Has("data_5/shallow"));
}

TEST_F(DataDirectory, PurgesNeverFollowLinksOutOfTheDataFolder) {
    std::string outside = orvo::test::MakeTempFolder("outside");
    orvo::test::WriteFile(outside + "/precious.txt", "keep");
    orvo::test::WriteFile(outside + "/precious.dat", "keep");
    // The outside file is made old enough that a purge following the link would delete it.
    timespec old[2] = {{std::time(nullptr) - 30 * kDay, 0}, {std::time(nullptr) - 30 * kDay, 0}};
    utimensat(AT_FDCWD, (outside + "/precious.dat").c_str(), old, 0);
    fs::create_directories(data + "/data_5");
    fs::create_directories(data + "/M");
    fs::create_symlink(outside, data + "/data_5/link");
    fs::create_symlink(outside, data + "/logs");
    // Links sit where the data, log and moved-cache purges and the encryption pass each look, so
    // every one of them is tested against following a link out of the folder.
    fs::create_symlink(outside, data + "/M/cache_5.purge");
    SetPurgeDays(&options, 7, 7);
    DataDirectoryManager manager(&options, 0);
    manager.PurgeLogs();
    manager.PurgeCaches();
    manager.PurgeDataFiles();
    manager.ApplyEncryption();
    EXPECT_TRUE(fs::exists(outside + "/precious.txt"));
    EXPECT_TRUE(fs::exists(outside + "/precious.dat"));
    EXPECT_FALSE(orvo::efs::IsEncrypted(outside));
    EXPECT_FALSE(orvo::efs::IsEncrypted(outside + "/precious.dat"));
}

TEST_F(DataDirectory, LogsArePurgedWhateverTheirAge) {
    // Only names ending in lowercase ".txt" are removed, whatever their age; "upper.TXT" and
    // "keep.log" stay.
    Touch("logs/today.txt", 0);
    Touch("logs/old.txt", 30);
    Touch("logs/upper.TXT", 0);
    Touch("logs/keep.log", 0);
    // A folder named like a log file is searched, but only its .txt files go.
    Touch("logs/notes.txt/inner.txt", 0);
    Touch("logs/notes.txt/inner.log", 0);
    Touch("logs/other/deep.txt", 0);
    Touch("data_5/data.txt", 0);
    DataDirectoryManager manager(&options, 0);
    manager.PurgeLogs();
    EXPECT_FALSE(Has("logs/today.txt"));
    EXPECT_FALSE(Has("logs/old.txt"));
    EXPECT_FALSE(Has("logs/notes.txt/inner.txt"));
    EXPECT_TRUE(Has("logs/notes.txt/inner.log"));
    EXPECT_TRUE(Has("logs/upper.TXT"));
    EXPECT_TRUE(Has("logs/keep.log"));
    EXPECT_TRUE(Has("logs/other/deep.txt"));  // only folders that match *.txt are searched
    EXPECT_TRUE(Has("data_5/data.txt"));

    fs::remove_all(data + "/logs");
    // When the last log is removed, the empty logs folder goes too.
    Touch("logs/only.txt", 0);
    manager.PurgeLogs();
    EXPECT_FALSE(Has("logs"));
}

TEST_F(DataDirectory, MovedAsideCachesArePurged) {
    Touch("M/cache_5.purge/a", 0);
    Touch("M/cache_5.purge.3/a", 0);
    Touch("M/data_5/cef_cache.purge/a", 0);
    // Moved-aside caches are found both under a manifest folder and directly in the data folder.
    Touch("cache_5.purge/a", 0);
    Touch("M/cache_5/a", 0);
    Touch("M/data_5/cef_cache/a", 0);
    // A file named like a moved-aside cache is kept, because only folders are purged.
    Touch("M/cache_5.purge.file", 0);  // a file, not a folder
    DataDirectoryManager manager(&options, 0);
    manager.PurgeCaches();
    EXPECT_FALSE(Has("M/cache_5.purge"));
    EXPECT_FALSE(Has("M/cache_5.purge.3"));
    EXPECT_FALSE(Has("M/data_5/cef_cache.purge"));
    EXPECT_FALSE(Has("cache_5.purge"));
    EXPECT_TRUE(Has("M/cache_5/a"));
    EXPECT_TRUE(Has("M/data_5/cef_cache/a"));
    EXPECT_TRUE(Has("M/cache_5.purge.file"));
    EXPECT_TRUE(Logged("Purging 4 old cache folders"));
}

TEST_F(DataDirectory, DesktopIniIsRemovedByEachWalk) {
    Touch("desktop.ini");
    // The name is matched regardless of case, and files of that name are removed at any depth.
    Touch("M/sub/Desktop.ini");
    Touch("data_5/x/desktop.ini");
    fs::create_directories(data + "/M/desktop.ini");  // a folder of that name stays
    DataDirectoryManager manager(&options, 0);
    std::vector<std::string> encrypted, plain;
    manager.ClassifyTree(data, &encrypted, &plain, 0, false, false, true);
    EXPECT_FALSE(Has("desktop.ini"));
    EXPECT_FALSE(Has("M/sub/Desktop.ini"));
    EXPECT_FALSE(Has("data_5/x/desktop.ini"));
    EXPECT_TRUE(Has("M/desktop.ini"));
}

// A data folder of another name is never purged; the encryption still runs.
class OtherNamedFolder : public DataDirectoryManager {
public:
    OtherNamedFolder(RunnerOptions* options, std::string folder)
        : DataDirectoryManager(options, 0), folder_(std::move(folder)) {}
    // The override points the manager at a folder whose name is not the data folder's, which makes
    // the log and cache purges refuse with an error.
    std::string DataFolderPath() const override { return folder_; }

private:
    std::string folder_;
};

TEST_F(DataDirectory, FolderOfAnotherNameIsNeverPurged) {
    std::string other = orvo::test::TestRoot() + "/home/myorvo";
    for (const char* relative : {"logs/a.txt", "M/cache_5.purge/a", "data_5/old.dat"}) {
        fs::create_directories(fs::path(other + "/" + relative).parent_path());
        orvo::test::WriteFile(other + "/" + relative, "x");
    }
    timespec old[2] = {{std::time(nullptr) - 30 * kDay, 0}, {std::time(nullptr) - 30 * kDay, 0}};
    utimensat(AT_FDCWD, (other + "/data_5/old.dat").c_str(), old, 0);
    SetPurgeDays(&options, 7, 7);
    OtherNamedFolder manager(&options, other);
    manager.PurgeLogs();
    manager.PurgeCaches();
    manager.PurgeDataFiles();
    EXPECT_TRUE(fs::exists(other + "/logs/a.txt"));
    EXPECT_TRUE(fs::exists(other + "/M/cache_5.purge/a"));
    EXPECT_TRUE(fs::exists(other + "/data_5/old.dat"));
    EXPECT_TRUE(Logged("ERROR: Could not purge old logs, invalid named directory(" + other + ")"));
    EXPECT_TRUE(Logged("ERROR: Could not purge cache, invalid named directory(" + other + ")"));
}

// --- encryption pass -----------------------------------------------------------

std::set<std::string> EncryptedBelow(const std::string& root) {
    std::set<std::string> found;
    // The root itself is recorded as ".", and everything else by its path relative to the root.
    if (orvo::efs::IsEncrypted(root)) found.insert(".");
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (orvo::efs::IsEncrypted(entry.path().string()))
            found.insert(fs::relative(entry.path(), root).string());
    return found;
}

TEST_F(DataDirectory, EncryptionPassFollowsTheLayout) {
    for (const char* relative : {"data_5/f", "data_5/sub/g", "data_4/h", "M/cache_5/x", "M/cache_5.purge/x",
                                 "M/data_5/cef_cache/y", "M/sub/z", "M/file.txt", "crash/dump/w",
                                 "cache_4/sub/v", "tmp/tkn.1", "top.dat", "logs/a.txt"})
        Touch(relative);
    // Encrypting these three in advance shows that the pass also removes encryption where the
    // layout does not call for it: the root, the top-level file and the live cache are all missing
    // from the expected set.
    ASSERT_TRUE(orvo::efs::Encrypt(data + "/top.dat"));
    ASSERT_TRUE(orvo::efs::Encrypt(data));
    ASSERT_TRUE(orvo::efs::Encrypt(data + "/M/cache_5"));

    std::vector<bool> busy;
    DataDirectoryManager manager(&options, 0);
    manager.SetBusyIndicator([&busy](bool on) { busy.push_back(on); });
    manager.ApplyEncryption();

    // Only the data_5 and data_4 trees, the cef_cache under the manifest's data_5, and the
    // manifest's other subfolders are encrypted. Caches, moved-aside caches, crash dumps, tmp,
    // logs and loose files are not.
    std::set<std::string> expected = {"data_5",  "data_5/f", "data_5/sub", "data_5/sub/g",
                                      "data_4",  "data_4/h", "M/data_5",   "M/data_5/cef_cache",
                                      "M/data_5/cef_cache/y", "M/sub", "M/sub/z"};
    EXPECT_EQ(EncryptedBelow(data), expected);
    // The busy indicator is turned on once and off once for the whole pass.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_TRUE(Logged("Encrypting data directory..."));

    // Once per manager: a second pass leaves a new file alone.
    Touch("data_5/new");
    manager.ApplyEncryption();
    EXPECT_FALSE(orvo::efs::IsEncrypted(data + "/data_5/new"));
    DataDirectoryManager next(&options, 0);
    // A null busy indicator is accepted, and the pass still runs.
    next.SetBusyIndicator(nullptr);
    next.ApplyEncryption();
    EXPECT_TRUE(orvo::efs::IsEncrypted(data + "/data_5/new"));
}

// --- the background thread ---------------------------------------------------------

TEST_F(DataDirectory, BackgroundOperationsRunOnceAndReportCompletion) {
    EventRecorder recorder;
    Touch("logs/a.txt");
    Touch("M/cache_5.purge/a");
    Touch("data_5/old.dat", 30);
    SetPurgeDays(&options, 7, 7);

    std::vector<bool> busy;
    // The recorder's id is the target for the completion event sent when the background work ends.
    DataDirectoryManager manager(&options, recorder.Id());
    manager.SetBusyIndicator([&busy](bool on) { busy.push_back(on); });
    ASSERT_TRUE(manager.StartBackgroundOperations());
    EXPECT_FALSE(manager.StartBackgroundOperations()) << "started once only";
    // Waiting for the event is what keeps the checks below from racing the background thread.
    ASSERT_TRUE(recorder.WaitFor(EVT_BACKGROUND_OPERATIONS));

    const auto& events = recorder.Drain();
    ASSERT_EQ(events.size(), 1u);
    // Completion is reported once, with code 2 and empty text, after the logs, moved-aside caches
    // and old data files are purged and the data folder is encrypted.
    EXPECT_EQ(events[0].code, 2);
    EXPECT_EQ(events[0].text, "");
    EXPECT_FALSE(Has("logs"));
    EXPECT_FALSE(Has("M/cache_5.purge"));
    EXPECT_FALSE(Has("data_5/old.dat"));
    EXPECT_TRUE(orvo::efs::IsEncrypted(data + "/data_5"));
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_TRUE(Logged("Started background operations..."));
}

}  // namespace
