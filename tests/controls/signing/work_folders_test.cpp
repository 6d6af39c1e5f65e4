// The working folder and its files: where the folders come from, the purges
// on files aged with `touch -d`, appending, removing and the ini reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "controls/signing/logic/work_folders.h"
#include "platform/helpers/files.h"
#include "platform/winapi/registry.h"
#include "status_recorder.h"
#include "signing_test_support.h"
#include "support/test_env.h"

namespace nimbrex {
namespace {

using orvo::reg::Hive;
using orvo::test::FileExists;
using orvo::test::ReadFile;
using orvo::test::WriteFile;
using Texts = std::vector<std::string>;

// Each test gets a fresh temporary folder; the resolve test expects SystemTempFolder() to return
// it, and TearDown unsets TMP so no test inherits a value from the last one.
class WorkFolders : public ::testing::Test {
protected:
    void SetUp() override {
        temp = test::FreshTempFolder();
    }
    void TearDown() override { unsetenv("TMP"); }

    // Ages a file by its modification time, as `touch -d` does.
    static void Age(const std::string& path, const std::string& age) {
        // touch -d accepts relative dates such as "25 hours ago" or "1 hour" (one hour ahead); the
        // assert stops the test if a date string is rejected instead of leaving the file with its
        // current time.
        ASSERT_EQ(orvo::test::RunProgram({"touch", "-d", age, path}), 0) << path;
    }

    std::string temp;
    // Collects the status texts the code under test reports, so each test compares the exact
    // messages and their order.
    test::RecordingStatus status;
};

// A null value leaves that registry entry unwritten in that hive; installPath and workFolder are
// the expected results.
struct RegistryCase {
    const char* name;
    const char* userInstall;
    const char* machineInstall;
    const char* userTemp;
    const char* machineTemp;
    const char* installPath;
    const char* workFolder;  // "" for the system's temporary folder
};

TEST_F(WorkFolders, ResolveFromDefaultsAndBothRoots) {
    // 260 characters is too long for the buffer, so in that case both values are ignored and the
    // defaults come back.
    const std::string tooLong(260, 'x');
    const RegistryCase cases[] = {
        {"neither", nullptr, nullptr, nullptr, nullptr, "C:\\Program Files\\Orvo\\Tarsel", ""},
        {"user only", "C:\\Mine", nullptr, "D:\\Work\\", nullptr, "C:\\Mine", "D:\\Work"},
        {"machine wins", "C:\\Mine", "C:\\Site", "D:\\Work", "E:\\Shared\\", "C:\\Site", "E:\\Shared"},
        {"machine only", nullptr, "C:\\Site", nullptr, "/srv/work/", "C:\\Site", "/srv/work"},
        {"too long for the buffer", tooLong.c_str(), nullptr, tooLong.c_str(), nullptr,
         "C:\\Program Files\\Orvo\\Tarsel", ""},
    };
    for (const RegistryCase& c : cases) {
        // Both hives are cleared before each case so values from the previous case cannot decide
        // this one.
        for (Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) orvo::reg::DeleteKey(hive, kTarselKey);
        auto set = [](Hive hive, const char* name, const char* value) {
            if (value) {
                ASSERT_TRUE(orvo::reg::SetString(hive, kTarselKey, name, value));
            }
        };
        set(Hive::CurrentUser, "InstallPath", c.userInstall);
        set(Hive::LocalMachine, "InstallPath", c.machineInstall);
        set(Hive::CurrentUser, "TarselTemp", c.userTemp);
        set(Hive::LocalMachine, "TarselTemp", c.machineTemp);
        const ResolvedFolders folders = ResolveWorkFolder();
        EXPECT_EQ(folders.installPath, c.installPath) << c.name;
        // The cases show that a trailing separator is dropped ("D:\\Work\\" becomes "D:\\Work",
        // "/srv/work/" becomes "/srv/work") and that the machine value wins when both hives have
        // one.
        EXPECT_EQ(folders.workFolder, *c.workFolder ? std::string(c.workFolder) : temp) << c.name;
    }
    EXPECT_EQ(SystemTempFolder(), temp);
}

struct AgedFile {
    const char* name;
    const char* age;
    bool purged;     // by PurgeTempFiles
    bool purgedNow;  // by PurgeTempFilesNow
};

// The table shows the rules: a candidate is a name starting with upper-case "A" or ending in
// lower-case ".log"; PurgeTempFiles removes only candidates more than 24 hours older than the time
// it is given, while PurgeTempFilesNow removes every candidate whatever its age, even one dated in
// the future.
TEST_F(WorkFolders, PurgeCandidatesAndAges) {
    const AgedFile files[] = {
        {"Ab.rtf", "25 hours ago", true, true},
        {"x.log", "3 days ago", true, true},
        {"A", "25 hours ago", true, true},
        {"Ab2.rtf", "23 hours ago", false, true},
        {"A3.rtf", "24 hours ago", false, true},      // 24 whole hours is not more than 24
        {"A4.rtf", "1 hour", false, true},            // in the future
        {"a.txt", "3 days ago", false, false},        // lower-case a
        {"B.rtf", "3 days ago", false, false},
        {"x.LOG", "3 days ago", false, false},
        {"x.log.txt", "3 days ago", false, false},
    };
    // Both passes rewrite and re-age every file, because the first pass has already removed some
    // of them.
    for (bool now : {false, true}) {
        for (const AgedFile& f : files) {
            WriteFile(temp + "/" + f.name, "x");
            Age(temp + "/" + f.name, f.age);
        }
        status.texts.clear();
        WorkFolderFiles purge(&status);
        // The current time is passed as the reference, so the ages set with touch decide which
        // files count as old.
        EXPECT_TRUE(now ? purge.PurgeTempFilesNow(temp) : purge.PurgeTempFiles(temp, std::time(nullptr)));
        int purged = 0;
        for (const AgedFile& f : files) {
            const bool gone = !FileExists(temp + "/" + f.name);
            EXPECT_EQ(gone, now ? f.purgedNow : f.purged) << f.name << (now ? " now" : "");
            // The notice count must equal the number of files that vanished: 3 on the aged pass
            // (Ab.rtf, x.log, A) and 6 on the now pass.
            purged += gone;
        }
        EXPECT_EQ(status.texts, (Texts{"NOTICE: Purged " + std::to_string(purged) + " files..."}));
    }
    // Nothing to purge: no notice.
    status.texts.clear();
    WorkFolderFiles purge(&status);
    EXPECT_TRUE(purge.PurgeTempFilesNow(temp));
    EXPECT_TRUE(status.texts.empty());
}

TEST_F(WorkFolders, PurgeRefusesOtherFoldersAndReportsFailedDeletes) {
    WorkFolderFiles purge(&status);
    // The folder's last name is upper-case TEMP, which is refused, so both purges fail, report it
    // and leave Ab.rtf in place.
    const std::string upper = orvo::test::MakeTempFolder("u") + "/TEMP";
    ASSERT_EQ(mkdir(upper.c_str(), 0755), 0);
    WriteFile(upper + "/Ab.rtf", "x");
    EXPECT_FALSE(purge.PurgeTempFiles(upper, std::time(nullptr)));
    EXPECT_FALSE(purge.PurgeTempFilesNow(upper));
    EXPECT_TRUE(FileExists(upper + "/Ab.rtf"));
    EXPECT_EQ(status.texts, (Texts{"Purge failed, invalid directory: " + upper, "Purge failed, invalid directory: " + upper}));
    // Accepted folders end in "temp" or "Temp" after a slash or a backslash; an upper-case name, a
    // trailing slash, a bare name or a longer name is refused.
    for (const char* folder : {"C:\\Temp", "/x/temp", "/x/Temp", "/x\\temp"}) EXPECT_TRUE(WorkFolderFiles::IsPurgeFolder(folder));
    for (const char* folder : {"/x/TEMP", "/x/tmp", "/x/temp/", "temp", "/x/mytemp"}) EXPECT_FALSE(WorkFolderFiles::IsPurgeFolder(folder));

    // Only regular files go: links among the candidates stay, and so does
    // what they name; a folder among them stays whole, and its failed delete
    // is reported (by age only once the folder is old enough).
    const std::string elsewhere = orvo::test::MakeTempFolder("elsewhere");
    WriteFile(elsewhere + "/Aimportant.rtf", "keep");
    ASSERT_EQ(mkdir((temp + "/Adir").c_str(), 0755), 0);
    WriteFile(temp + "/Adir/Ainside.rtf", "keep");
    ASSERT_EQ(symlink((elsewhere + "/Aimportant.rtf").c_str(), (temp + "/Alink.rtf").c_str()), 0);
    // x.log is a candidate by name, but as a link to a folder it must stay, and so must the folder
    // it names.
    ASSERT_EQ(symlink(elsewhere.c_str(), (temp + "/x.log").c_str()), 0);
    status.texts.clear();
    WriteFile(temp + "/Ab.rtf", "x");
    // Everything was just written, so nothing is old enough: no error and no notice, and the
    // candidate links are skipped silently.
    EXPECT_TRUE(purge.PurgeTempFiles(temp, std::time(nullptr)));
    EXPECT_TRUE(status.texts.empty());
    Age(temp + "/Adir", "3 days ago");
    Age(temp + "/Ab.rtf", "3 days ago");
    // Once aged, Adir cannot be deleted and is reported with a newline before its path, ahead of
    // the notice for the one file removed.
    EXPECT_TRUE(purge.PurgeTempFiles(temp, std::time(nullptr)));
    EXPECT_EQ(status.texts, (Texts{"ERROR:Purge error, could not delete file:\n" + temp + "/Adir",
                                   "NOTICE: Purged 1 files..."}));
    status.texts.clear();
    WriteFile(temp + "/Ab.rtf", "x");
    // PurgeNow reports Adir with its own prefix even without aging, since it ignores age; the
    // links again go unreported.
    EXPECT_TRUE(purge.PurgeTempFilesNow(temp));
    EXPECT_EQ(status.texts, (Texts{"ERROR:PurgeNow error, could not delete file:\n" + temp + "/Adir",
                                   "NOTICE: Purged 1 files..."}));
    EXPECT_EQ(ReadFile(temp + "/Adir/Ainside.rtf"), "keep");
    EXPECT_TRUE(orvo::files::Exists(temp + "/Alink.rtf"));
    EXPECT_TRUE(orvo::files::Exists(temp + "/x.log"));
    EXPECT_EQ(ReadFile(elsewhere + "/Aimportant.rtf"), "keep");
}

// A purge folder that is itself a link is refused, whatever its name: its
// target is never purged.
TEST_F(WorkFolders, PurgeRefusesAFolderThatIsALink) {
    const std::string target = orvo::test::MakeTempFolder("target");
    WriteFile(target + "/Aprecious.rtf", "keep");
    WriteFile(target + "/x.log", "keep");
    const std::string link = orvo::test::MakeTempFolder("l") + "/Temp";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    WorkFolderFiles purge(&status);
    EXPECT_FALSE(purge.PurgeTempFilesNow(link));
    // The clock is moved three days ahead, so every file in the target would count as old if the
    // link were followed.
    EXPECT_FALSE(purge.PurgeTempFiles(link, std::time(nullptr) + 3 * 86400));
    EXPECT_EQ(status.texts, (Texts{"Purge failed, invalid directory: " + link, "Purge failed, invalid directory: " + link}));
    EXPECT_EQ(ReadFile(target + "/Aprecious.rtf"), "keep");
    EXPECT_EQ(ReadFile(target + "/x.log"), "keep");
}

// WriteToFile appends one line per call, ending it with "\n" or, when the last argument is true,
// with "\r\n".
TEST_F(WorkFolders, WriteAppendsLinesAndStaysInTheFolder) {
    WorkFolderFiles files(&status);
    EXPECT_TRUE(files.WriteToFile(temp, "out.txt", "first", false));
    EXPECT_TRUE(files.WriteToFile(temp, "out.txt", "second", false));
    EXPECT_EQ(ReadFile(temp + "/out.txt"), "first\nsecond\n");
    EXPECT_TRUE(files.WriteToFile(temp, "out.txt", "dos", true));
    EXPECT_EQ(ReadFile(temp + "/out.txt"), "first\nsecond\ndos\r\n");
    EXPECT_TRUE(status.texts.empty());

    // A parent step, an absolute path, a drive path and an empty name are all refused with one
    // message that shows the folder and the name joined; for the empty name that is the folder
    // followed by "/".
    for (const char* name : {"../escape.txt", "/etc/escape.txt", "sub/../../escape.txt", "C:\\escape.txt", ""}) {
        status.texts.clear();
        EXPECT_FALSE(files.WriteToFile(temp, name, "x", false)) << name;
        ASSERT_EQ(status.texts.size(), 1u) << name;
        EXPECT_EQ(status.texts[0], "Error: WriteToFile method: unable to open file (" + temp + "/" + name +
                                       ") the name leads out of the working folder");
    }
    EXPECT_FALSE(FileExists(temp + "/../escape.txt"));
    // A link in the folder is never written through, nor a folder that is one.
    const std::string outside = orvo::test::MakeTempFolder("home");
    WriteFile(outside + "/.bashrc", "original\n");
    ASSERT_EQ(symlink((outside + "/.bashrc").c_str(), (temp + "/linked.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (temp + "/home").c_str()), 0);
    // Both a file link and a path through a linked folder are refused with the same message, and
    // the outside file keeps its text.
    for (const char* name : {"linked.txt", "home/.bashrc"}) {
        status.texts.clear();
        EXPECT_FALSE(files.WriteToFile(temp, name, "echo pwned", false)) << name;
        EXPECT_EQ(status.texts, (Texts{"Error: WriteToFile method: unable to open file (" + temp + "/" + name +
                                       ") the name leads out of the working folder"}));
    }
    EXPECT_EQ(ReadFile(outside + "/.bashrc"), "original\n");
    status.texts.clear();
    // A missing subfolder fails when the file is opened, and the message carries the system's
    // error text instead.
    EXPECT_FALSE(files.WriteToFile(temp, "missing/out.txt", "x", false));
    EXPECT_EQ(status.texts, (Texts{"Error: WriteToFile method: unable to open file (" + temp +
                                   "/missing/out.txt) No such file or directory"}));
}

// RemoveFile returns true only when it removed a name inside the folder; a missing name, a parent
// step and an absolute outside path all return false without any status text.
TEST_F(WorkFolders, RemoveOnlyInsideTheFolder) {
    WorkFolderFiles files(&status);
    WriteFile(temp + "/gone.rtf", "x");
    const std::string outside = temp + "/../outside.rtf";
    WriteFile(outside, "x");
    EXPECT_TRUE(files.RemoveFile(temp, "gone.rtf"));
    EXPECT_FALSE(files.RemoveFile(temp, "gone.rtf"));
    EXPECT_FALSE(files.RemoveFile(temp, "../outside.rtf"));
    EXPECT_FALSE(files.RemoveFile(temp, outside));
    EXPECT_TRUE(FileExists(outside));
    // A link is removed itself, never what it names.
    ASSERT_EQ(symlink(outside.c_str(), (temp + "/link.rtf").c_str()), 0);
    // Removing the link succeeds, and the file it points at is still there afterwards.
    EXPECT_TRUE(files.RemoveFile(temp, "link.rtf"));
    EXPECT_TRUE(FileExists(outside));
    EXPECT_TRUE(status.texts.empty());
}

struct IniCase {
    const char* name;
    const char* text;
    const char* host;
    int32_t port;
    int32_t customer;
};

// The cases show section and key names matched without regard to case, values trimmed, PORT
// defaulting to 21 and CUSTOMER to 0, and an explicit 0 kept as 0.
TEST_F(WorkFolders, IniSettings) {
    const std::string longHost(150, 'h');
    const std::string longIni = "[FTP]\nHOST=" + longHost + "\n";
    const IniCase cases[] = {
        {"all three", "[FTP]\nHOST=alpha\nPORT=2222\n[GENERAL]\nCUSTOMER=42\n", "alpha", 2222, 42},
        {"no port reads 21", "[ftp]\nhost = beta \n", "beta", 21, 0},
        {"port 0 and customer 0", "[FTP]\nPORT=0\n[GENERAL]\nCUSTOMER=0\n", "", 0, 0},
        {"empty file", "", "", 21, 0},
        {"host cut to 99 characters", longIni.c_str(), "", 21, 0},
    };
    WorkFolderFiles files(&status);
    for (const IniCase& c : cases) {
        WriteFile(temp + "/site.ini", c.text);
        IniSettings settings;
        // An existing file reads as success even when it is empty.
        EXPECT_TRUE(files.ReadIniSettings(temp, "site.ini", &settings)) << c.name;
        // The table entry's empty host stands for the long case, whose expected host is the first
        // 99 of its 150 characters.
        const std::string host = std::string(c.name) == "host cut to 99 characters" ? longHost.substr(0, 99) : c.host;
        EXPECT_EQ(settings.host, host) << c.name;
        EXPECT_EQ(settings.port, c.port) << c.name;
        EXPECT_EQ(settings.customer, c.customer) << c.name;
    }
    EXPECT_TRUE(status.texts.empty());
    IniSettings settings;
    // A missing file and a name leading out of the folder both report "Missing INI File:" with the
    // joined path, and the host stays empty rather than taking the outside file's value.
    EXPECT_FALSE(files.ReadIniSettings(temp, "missing.ini", &settings));
    WriteFile(temp + "/../outside.ini", "[FTP]\nHOST=evil\n");
    EXPECT_FALSE(files.ReadIniSettings(temp, "../outside.ini", &settings));
    EXPECT_EQ(status.texts, (Texts{"Missing INI File: " + temp + "/missing.ini", "Missing INI File: " + temp + "/../outside.ini"}));
    EXPECT_EQ(settings.host, "");
}

}  // namespace
}  // namespace nimbrex
