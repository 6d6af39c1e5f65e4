/*
 * Drives LaunchOperations, which reads the page's strings and reports to an event sink. The tests
 * cover its allow-list check, its application path lookup and its three ways of starting programs.
 * It can start the page's application, a versioned client under the profile, or a runner that is
 * handed a token. Each start is observed by installing the argv recorder where the operations look
 * for the program and reading the records it writes. Message boxes go to a log file, and SetUp
 * makes both files fresh. The Runner fixture fills the strings a token needs, places runners in
 * the registry or on disk, and reads tokens back with the launcher application's own
 * ::LaunchToken.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "controls/launcher/lanvik_ciphers.h"
#include "controls/launcher/lanvik_token.h"
#include "controls/launcher/launch_operations.h"
#include "launcher/app/launch_token.h"
#include "lanvik_test_support.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

namespace lanvik {
namespace {

using orvo::reg::Hive;
using test::Record;

class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment is reset first; the record and box files made after it are new for each
        // test.
        orvo::test::ResetTestEnvironment();
        UsePrivateCryptoContext();
        records = test::StartRecording();
        boxes = test::LogMessageBoxes();
    }
    std::string Boxes() const {
        // No log file means no box was shown, reported as an empty string.
        return orvo::test::FileExists(boxes) ? orvo::test::ReadFile(boxes) : std::string();
    }
    // Installs the recorder where the page's path leads.
    void ProgramAt(const std::string& windowsPath, const std::string& variant = "argv-recorder") {
        // The page gives Windows paths; mapping one gives the local file the operations will try
        // to start.
        test::InstallRecorder(orvo::paths::MapWindowsPath(windowsPath), variant);
    }

    LanvikStrings strings;
    test::EventLog events;
    // Members are built in declaration order, so strings and events already exist when operations
    // takes their addresses.
    LaunchOperations operations{&strings, &events};
    std::string records;
    std::string boxes;
};

struct AllowCase {
    const char* path;
    bool withList;  // the list "c:\tools\a.exe;c:\tools\b.exe"
    bool allowed;
};

TEST_F(Launch, AllowTestIsACaseSensitiveSubstringTestOfWholeArguments) {
    // The list is encrypted as the page's provider would do it, and each case stores the
    // ciphertext in allowedApps.
    const std::string list = test::ProviderEncryptAppList("c:\\tools\\a.exe;c:\\tools\\b.exe");
    // Without a list, zi5.exe is accepted only in that letter case. With a list, containing an
    // entry anywhere is enough: the .bak path holds c:\tools\a.exe inside it. b.exe without a list
    // is refused. Spaces, quotes, tabs and newlines are refused in every case.
    const AllowCase cases[] = {
        {"C:\\Apps\\zi5.exe", false, true},
        {"C:\\Apps\\ZI5.EXE", false, false},
        {"/opt/orvo/zi5.exe", false, true},
        {"c:\\tools\\b.exe", true, true},
        {"d:\\copy\\c:\\tools\\a.exe.bak", true, true},
        {"c:\\tools\\c.exe", true, false},
        {"c:\\tools\\b.exe", false, false},
        // Paths that would not reach the program as one argument.
        {"/bin/sh -c x \\zi5.exe", false, false},
        {"C:\\Program Files\\Orvo\\zi5.exe", false, false},
        {"C:\\a\"\\zi5.exe", false, false},
        {"C:\\a\\zi5.exe\t-x", false, false},
        {"C:\\a\\zi5.exe\n", false, false},
    };
    for (const AllowCase& c : cases) {
        // An empty allowedApps stands for no list at all.
        strings.allowedApps = c.withList ? list : "";
        EXPECT_EQ(operations.IsAllowedApp(c.path), c.allowed) << c.path;
    }
    // None of the cases, accepted or refused, sends a Notify message; the check only traces.
    EXPECT_TRUE(events.notes.empty());
}

TEST_F(Launch, AllowTestTracesTheCipherAndTheList) {
    // The list ends in a semicolon, and the last trace shows it decrypted with that semicolon
    // kept.
    strings.allowedApps = test::ProviderEncryptAppList("c:\\tools\\a.exe;");
    operations.IsAllowedApp("c:\\tools\\a.exe");
    ASSERT_GE(events.traces.size(), 4u);
    EXPECT_EQ(events.traces[0].rfind("base64_encode len=", 0), 0u);
    EXPECT_EQ(events.traces[1].rfind("len=24 ", 0), 0u) << events.traces[1];
    // The third trace repeats the ciphertext exactly as stored.
    EXPECT_EQ(events.traces[2], "allowedApps (encrypted) = " + strings.allowedApps);
    EXPECT_EQ(events.traces.back(), "allowedApps (decrypted) = c:\\tools\\a.exe;");
}

TEST_F(Launch, ApplicationPathFromThePageOrTheRegistry) {
    const std::string defaultKey = "Software\\Orvo\\ZI5";
    struct PathCase {
        const char* executablePath;
        const char* regkey;
        const char* registryKey;  // where a value is stored (nullptr: none)
        std::string value;
        std::string expected;
    };
    // 259 characters still come back from the registry, while 260 give an empty path.
    const std::string longest(259, 'p');
    // "ab" is used as given, while the one-character "a" falls back to the default key. The
    // one-character regkey "x" does too, but "NoBackslash" finds nothing. In
    // "Software\Other\Where" the last backslash splits the key from the value name. A missing key
    // gives an empty path.
    const PathCase cases[] = {
        {"ab", "", nullptr, "", "ab"},
        {"a", "", "Software\\Orvo\\ZI5", "C:\\reg\\zi5.exe", "C:\\reg\\zi5.exe"},
        {"", "x", "Software\\Orvo\\ZI5", "C:\\reg\\zi5.exe", "C:\\reg\\zi5.exe"},
        {"", "Software\\Other\\Where", "Software\\Other", "C:\\other.exe", "C:\\other.exe"},
        {"", "NoBackslash", "Software\\Orvo\\ZI5", "C:\\reg\\zi5.exe", ""},
        {"", "Software\\Missing\\Path", nullptr, "", ""},
        {"", "", "Software\\Orvo\\ZI5", longest, longest},
        {"", "", "Software\\Orvo\\ZI5", longest + "q", ""},
    };
    for (const PathCase& c : cases) {
        // Each case starts from a reset, so a value stored for an earlier case cannot answer a
        // later one.
        orvo::test::ResetTestEnvironment();
        if (c.registryKey) {
            // The default key keeps the path in "Path"; the other key uses the name after its last
            // backslash, "Where".
            const std::string name = c.registryKey == defaultKey ? "Path" : "Where";
            ASSERT_TRUE(orvo::reg::SetString(Hive::LocalMachine, c.registryKey, name, c.value));
        }
        strings.executablePath = c.executablePath;
        strings.regkey = c.regkey;
        EXPECT_EQ(operations.GetApplicationPath(), c.expected) << c.executablePath << " / " << c.regkey;
    }
}

TEST_F(Launch, StartsTheApplicationWithTheExactArguments) {
    ProgramAt("C:\\Apps\\zi5.exe");
    strings.executablePath = "C:\\Apps\\zi5.exe";
    // The command line holds a quoted pair of words and a backslash path, and the password holds a
    // space, so the recorded argv shows how each is split.
    strings.commandline = "-s \"two words\" c:\\x";
    strings.password = "s3cret word";
    ASSERT_TRUE(operations.Launch(true));
    std::vector<Record> started = test::WaitForRecords(records, 1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, orvo::paths::MapWindowsPath("C:\\Apps\\zi5.exe"));
    // Quotes group "two words" into one argument and the backslash survives. The password follows
    // as "--password" and its own single argument, space included.
    EXPECT_EQ(started[0].args,
              (std::vector<std::string>{"-s", "two words", "c:\\x", "--password", "s3cret word"}));
    // The runstring trace shows the path and command line, without the password part.
    EXPECT_NE(std::find(events.traces.begin(), events.traces.end(),
                        "runstring = C:\\Apps\\zi5.exe -s \"two words\" c:\\x"),
              events.traces.end());
    EXPECT_FALSE(events.Mentions("s3cret")) << "no event ever shows the password";
    EXPECT_EQ(Boxes(), "");
}

TEST_F(Launch, ShortPasswordIsNotHandedOn) {
    ProgramAt("C:\\Apps\\zi5.exe");
    strings.executablePath = "C:\\Apps\\zi5.exe";
    // A one-character password adds nothing, so the program receives no arguments at all.
    strings.password = "x";
    ASSERT_TRUE(operations.Launch(true));
    EXPECT_TRUE(test::WaitForRecords(records, 1).at(0).args.empty());
}

TEST_F(Launch, WaitReportsWhetherTheApplicationSucceeded) {
    ProgramAt("C:\\Apps\\zi5.exe");
    strings.executablePath = "C:\\Apps\\zi5.exe";
    // The recorder exits with 3 while this is set; Launch(true) waits for it and returns false,
    // and after unsetting the same call returns true.
    setenv("ORVO_RECORD_EXIT", "3", 1);
    EXPECT_FALSE(operations.Launch(true));
    unsetenv("ORVO_RECORD_EXIT");
    EXPECT_TRUE(operations.Launch(true));
}

TEST_F(Launch, WithoutWaitReturnsOnceStarted) {
    ProgramAt("C:\\Apps\\zi5.exe");
    strings.executablePath = "C:\\Apps\\zi5.exe";
    // Launch(false) returns true with its note before the start need be recorded, so the record is
    // waited for afterwards.
    EXPECT_TRUE(operations.Launch(false));
    EXPECT_EQ(events.notes, std::vector<std::string>{"Returning true for launch with no wait"});
    EXPECT_EQ(test::WaitForRecords(records, 1).size(), 1u);
}

TEST_F(Launch, RefusalsShowTheirMessage) {
    struct RefusalCase {
        const char* executablePath;
        const char* regkey;
        std::string box;
    };
    // Each expected box reads caption, tab, message, newline: no path at all, a path in the wrong
    // letter case, and a path with spaces.
    const RefusalCase cases[] = {
        {"", "NoBackslash", "Lanvik\tThere was no application path set prior to launch.\n"},
        {"C:\\Apps\\ZI5.EXE", "", "Lanvik\tUnacceptable application: C:\\Apps\\ZI5.EXE\n"},
        {"/bin/sh -c x \\zi5.exe", "", "Lanvik\tUnacceptable application: /bin/sh -c x \\zi5.exe\n"},
    };
    for (const RefusalCase& c : cases) {
        // A new box log per case keeps each comparison to that case's own box.
        boxes = test::LogMessageBoxes();
        strings.executablePath = c.executablePath;
        strings.regkey = c.regkey;
        EXPECT_FALSE(operations.Launch(false));
        EXPECT_EQ(Boxes(), c.box);
    }
    // Count 0 returns at once, and the file must hold no start from any refused case.
    EXPECT_TRUE(test::WaitForRecords(records, 0).empty());
}

TEST_F(Launch, FailedStartReturnsFalseWithoutMessage) {
    // Nothing is installed at this path, so the start itself fails: false is returned, but unlike
    // a refusal no box is shown.
    strings.executablePath = "C:\\Apps\\zi5.exe";  // nothing there
    EXPECT_FALSE(operations.Launch(false));
    EXPECT_EQ(Boxes(), "");
}

TEST_F(Launch, ClientOfAVersionUnderTheProfile) {
    // A client of version 5.2 is looked for in the profile under Ostrel/clients/5.2/zi5.exe.
    const std::string client = orvo::paths::ProfileFolder() + "/Ostrel/clients/5.2/zi5.exe";
    test::InstallRecorder(client);
    strings.commandline = "-a b";
    ASSERT_TRUE(operations.LaunchClient("5.2"));
    std::vector<Record> started = test::WaitForRecords(records, 1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, client);
    EXPECT_EQ(started[0].args, (std::vector<std::string>{"-a", "b"}));

    // Refused versions: any with a separator, a drive colon, two dots alone, a quote, a space or a
    // newline.
    for (const char* refused : {"..\\x", "../x", "a/b", "c:x", "..", "5.2\"", "5 2", "5.2\n"}) {
        EXPECT_FALSE(operations.LaunchClient(refused)) << refused;
    }
    EXPECT_FALSE(operations.LaunchClient("9.9")) << "nothing installed for that version";
    // The one start from the accepted version is still the only record.
    EXPECT_EQ(test::WaitForRecords(records, 1).size(), 1u) << "the refused versions started nothing";
}

class Runner : public Launch {
protected:
    void SetUp() override {
        Launch::SetUp();
        strings.user = "ann";
        strings.host = "host.example:7000";
        // pass holds the provider's ciphertext, while the token read back below holds the plain
        // "pa ss".
        strings.pass = test::ProviderEncryptAuthToken("pa ss");
        strings.secure = "1";
        strings.uname = "Ann Example";
        strings.program = "MENU";
    }
    std::string Installed(const std::string& name, const std::string& variant = "argv-recorder") {
        // Runners are placed under the test root, outside any path the operations search by
        // themselves.
        const std::string path = orvo::test::TestRoot() + "/installed/" + name;
        test::InstallRecorder(path, variant);
        return path;
    }
};

TEST_F(Runner, StartsTheRegisteredRunnerWithAFreshToken) {
    const std::string runner = Installed("kelvor");
    // The current user's runner key names the program in its "Path" value.
    ASSERT_TRUE(orvo::reg::SetString(Hive::CurrentUser, kRunnerKey, "Path", runner));
    ASSERT_TRUE(operations.LaunchRunner());
    std::vector<Record> started = test::WaitForRecords(records, 1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, runner);
    // The runner gets "--token" and the token's id, which is "1" for the first token in an empty
    // folder.
    ASSERT_EQ(started[0].args, (std::vector<std::string>{"--token", "1"}));

    ::LaunchToken token;
    ASSERT_TRUE(token.Load("1")) << token.GetErrorText();
    EXPECT_EQ(token.GetValue("user"), "ann");
    EXPECT_EQ(token.GetValue("host"), "host.example:7000");
    EXPECT_EQ(token.GetValue("pass"), "pa ss");
    EXPECT_EQ(token.GetValue("secure"), "1");
    EXPECT_EQ(token.GetValue("uname"), "Ann Example");
    // altclient is filled by the operation itself and appears in no field of strings.
    EXPECT_EQ(token.GetValue("altclient"), "zi5.exe");
    EXPECT_EQ(token.GetValue("program"), "MENU");
    EXPECT_FALSE(events.Mentions("pa ss"));
}

// A machine key that exists but has no value still outranks the user's Path, and the program then
// started is the profile's Orvo/kelvor.exe copy.
TEST_F(Runner, MachineKeyWinsEvenWithoutItsValue) {
    ASSERT_TRUE(orvo::reg::SetString(Hive::CurrentUser, kRunnerKey, "Path", Installed("user-kelvor")));
    ASSERT_TRUE(orvo::reg::CreateKey(Hive::LocalMachine, kRunnerKey));
    const std::string profileCopy = orvo::paths::ProfileFolder() + "/Orvo/kelvor.exe";
    test::InstallRecorder(profileCopy);
    ASSERT_TRUE(operations.LaunchRunner());
    std::vector<Record> started = test::WaitForRecords(records, 1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, profileCopy);
}

TEST_F(Runner, MachineCopyOnlyFromVersionTwo) {
    struct MachineCase {
        const char* variant;  // nullptr: no copy at all
        bool started;
    };
    // Only the plain "argv-recorder" variant at the machine path is started; the v1 and plain
    // variants and a missing file all make LaunchRunner return false.
    const MachineCase cases[] = {{"argv-recorder", true}, {"argv-recorder-v1", false},
                                 {"argv-recorder-plain", false}, {nullptr, false}};
    for (const MachineCase& c : cases) {
        const std::string machine = orvo::paths::MapWindowsPath("C:\\Orvo\\kelvor.exe");
        // The previous case's copy is removed; when there is none, remove's error is ignored.
        std::remove(machine.c_str());
        if (c.variant) test::InstallRecorder(machine, c.variant);
        // A new record file per case, so the count below covers this case only.
        records = test::StartRecording();
        EXPECT_EQ(operations.LaunchRunner(), c.started) << (c.variant ? c.variant : "none");
        std::vector<Record> started = test::WaitForRecords(records, c.started ? 1 : 0);
        ASSERT_EQ(started.size(), c.started ? 1u : 0u);
        if (c.started) {
            EXPECT_EQ(started[0].program, machine);
        }
    }
    // The four LaunchRunner calls each wrote a token, numbered 1 to 4, including the refused ones,
    // and none was removed.
    EXPECT_TRUE(orvo::test::FileExists(GetTokenFolder() + "tkn.4")) << "every token stays in its folder";
}

TEST_F(Runner, UndecryptablePasswordGivesAnEmptyEntry) {
    ASSERT_TRUE(orvo::reg::SetString(Hive::CurrentUser, kRunnerKey, "Path", Installed("kelvor")));
    // An empty pass cannot be decrypted: the runner still starts, one note is sent, and the token
    // keeps a pass entry with an empty value.
    strings.pass = "";
    ASSERT_TRUE(operations.LaunchRunner());
    EXPECT_EQ(events.notes, std::vector<std::string>{"Error decrypting 2"});
    ::LaunchToken token;
    ASSERT_TRUE(token.Load("1"));
    EXPECT_TRUE(token.HasValue("pass"));
    EXPECT_EQ(token.GetValue("pass"), "");
}

TEST_F(Runner, UnwritableTokenShowsItsError) {
    // A file put where the token folder belongs makes the token unwritable; the box shows the
    // token's error text and no program starts.
    orvo::paths::MakeFolders(orvo::paths::ProfileFolder() + "/orvo", 0750);
    orvo::test::WriteFile(orvo::paths::ProfileFolder() + "/orvo/tmp", "not a folder");
    ASSERT_TRUE(orvo::reg::SetString(Hive::CurrentUser, kRunnerKey, "Path", Installed("kelvor")));
    EXPECT_FALSE(operations.LaunchRunner());
    EXPECT_EQ(Boxes(), "Lanvik\tCould not create token\n");
    EXPECT_TRUE(test::WaitForRecords(records, 0).empty());
}

}  // namespace
}  // namespace lanvik
