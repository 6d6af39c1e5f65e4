// The legacy "orvo.cfg" import (and its migration into the JSON file) and the
// legacy "kelvor_system.ini" start-up mode.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/shared/cipher.h"
#include "launcher/app/connection_files.h"
#include "launcher/app/connection_store.h"
#include "launcher/app/launch_token.h"
#include "launcher/app/legacy_ini_import.h"
#include "launcher/app/legacy_xml_import.h"
#include "platform/helpers/paths.h"
#include "profiles_support.h"
#include "support/test_env.h"

using profiles_test::ModeOf;
using profiles_test::ReadFixture;

namespace {

// Adds a helper that turns a fixture into the user's legacy config file, with a real encrypted
// password put in place of the placeholder.
class LegacyImportTest : public profiles_test::ProfilesTest {
protected:
    // The fixture with its password placeholder replaced by a real stored
    // value (Base64 of the ciphertext), written as the user's "orvo.cfg".
    std::string WriteLegacy(const std::string& fixture, const std::string& password = std::string()) {
        std::string text = ReadFixture(fixture);
        const std::string::size_type at = text.find("@PASSWORD@");
        if (at != std::string::npos) {
            const std::string stored = EncryptStoredPassword(password);
            EXPECT_FALSE(stored.empty());
            // The placeholder "@PASSWORD@" is 10 characters long. Only its first occurrence is
            // replaced.
            text.replace(at, 10, stored);
        }
        // The per-user data folder is created before the legacy file is written; its returned path
        // is not needed here.
        DataFolder();
        orvo::test::WriteFile(GetLegacyConfigPath(), text);
        return text;
    }
};

TEST_F(LegacyImportTest, TwoSessionsMigrateIntoTheJsonFileWithThePasswordReadable) {
    const std::string password = "Sëcret-pw ñ";
    const std::string legacyText = WriteLegacy("legacy_two_sessions.cfg", password);

    ConnectionFiles files;
    ConnectionStore store;
    // LoadAndMigrate converts the legacy sessions, writes the JSON user file and fills the store
    // in one call. It must leave the legacy file byte for byte as it was and show no message.
    files.LoadAndMigrate(&store);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(orvo::test::ReadFile(GetLegacyConfigPath()), legacyText) << "the legacy file is left as it was";
    EXPECT_EQ(ModeOf(UserFile()), 0600);
    // The password must not appear as clear text anywhere in the user file, even though the store
    // gives it back decrypted.
    EXPECT_EQ(orvo::test::ReadFile(UserFile()).find(password), std::string::npos);

    ASSERT_EQ(store.GetTitles(), (std::vector<std::string>{"Clinic", "Labor Zürich"}));
    EXPECT_EQ(store.GetConnectionValue("Clinic", "password"), password);
    EXPECT_EQ(store.GetConnectionValue("Clinic", "host"), "clinic.example:4000");
    EXPECT_EQ(store.GetConnectionValue("Clinic", "user"), "nurse1");
    EXPECT_EQ(store.GetConnectionValue("Clinic", "uname"), "box1");
    EXPECT_EQ(store.GetConnectionValue("Clinic", "secure"), "1");
    // "program" and "wr" come from the legacy prog text with its sandbox prefix taken apart (see
    // ProgramAndWorkRequest).
    EXPECT_EQ(store.GetConnectionValue("Clinic", "program"), "run.sh");
    EXPECT_EQ(store.GetConnectionValue("Clinic", "wr"), "123");
    EXPECT_EQ(store.GetConnectionValue("Clinic", "application"), "Solvane UX");
    EXPECT_FALSE(store.FindConnection("Clinic")->HasValue("remote_host")) << "not a member of the JSON file";
    EXPECT_EQ(store.GetConnectionValue("Labor Zürich", "user"), "müller");
    EXPECT_EQ(store.GetConnectionValue("Labor Zürich", "password"), "");
    EXPECT_EQ(store.GetConnectionValue("Labor Zürich", "program"), "report.sh");
    EXPECT_EQ(store.GetConnectionValue("Labor Zürich", "wr"), "77");
    EXPECT_EQ(store.GetParameter("default_connection"), "Clinic");
    EXPECT_TRUE(store.GetBoolParameter("advanced_mode", false));
    EXPECT_TRUE(store.GetBoolParameter("user_select_app", false));

    // Never again: the user file now exists.
    EXPECT_FALSE(files.Migrate());
}

TEST_F(LegacyImportTest, RecordFromTheFileAndItsOptionalParts) {
    struct Case {
        const char* name;
        const char* body;  // children of <config>
        bool advanced, userSelect;
        const char* application;
    };
    // The single session names the portal application, so each case shows whether that name
    // survives or is mapped to the non-portal title.
    const char* const session = R"(<sessions><s name="S" application="Solvane UX Portal"/></sessions>)";
    // Advanced mode is set only when setProgramToRun follows a savePassword "no"; the same
    // elements in the other order leave it off. canChangeApplication matches "true" only as
    // written, and an absent element keeps user selection on. The portal name is kept only when
    // the first savePassword is "true".
    const Case cases[] = {
        {"nothing optional", "", false, true, "Solvane UX"},
        {"setProgramToRun then savePassword", R"(<setProgramToRun value="True"/><savePassword value="no"/>)", false,
         true, "Solvane UX"},
        {"savePassword then setProgramToRun", R"(<savePassword value="no"/><setProgramToRun value="TRUE"/>)", true,
         true, "Solvane UX"},
        {"password-saving file keeps the portal name", R"(<savePassword value="true"/>)", false, true,
         "Solvane UX Portal"},
        {"only the first savePassword marks the file",
         R"(<savePassword value="false"/><savePassword value="true"/>)", false, true, "Solvane UX"},
        {"canChangeApplication TRUE is not true", R"(<canChangeApplication value="TRUE"/>)", false, false,
         "Solvane UX"},
        {"canChangeApplication false", R"(<canChangeApplication value="false"/>)", false, false, "Solvane UX"},
        {"canChangeApplication true", R"(<canChangeApplication value="true"/>)", false, true, "Solvane UX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own temporary folder, so no file carries over between cases.
        const std::string path = orvo::test::MakeTempFolder("legacy") + "/orvo.cfg";
        orvo::test::WriteFile(path, std::string("<config>") + session + c.body + "</config>");
        LegacyConfig legacy(path);
        EXPECT_EQ(legacy.IsAdvanced(), c.advanced);
        EXPECT_EQ(legacy.IsUserSelect(), c.userSelect);
        ASSERT_EQ(legacy.GetSessions().size(), 1u);
        EXPECT_EQ(legacy.GetSessions()[0].application, c.application);
    }
}

TEST_F(LegacyImportTest, ProgramAndWorkRequest) {
    struct Case {
        const char* prog;
        const char* wr;
        const char* program;
        const char* workRequest;
    };
    // The prefix is removed with the word after it only when a blank follows that word. The word
    // may be empty or the prefix itself, but a word containing "-" does not match. Every matching
    // group is removed, so "x zi5sandbox 1 y zi5sandbox 2 z" becomes "x y z". The work request is
    // wr when it is non-empty, otherwise the first word after the prefix, even where stripping
    // failed ("a-b", "9").
    const Case cases[] = {
        {"zi5sandbox 123 run.sh", "", "run.sh", "123"},
        {"zi5sandbox 123 run.sh", "77", "run.sh", "77"},
        {"run.sh -x", "5", "run.sh -x", "5"},
        {"run.sh", "", "run.sh", ""},
        {"zi5sandbox  run.sh", "", "run.sh", ""},               // an empty word still matches
        {"zi5sandbox a-b run.sh", "", "zi5sandbox a-b run.sh", "a-b"},  // no match: kept, wr still taken
        {"x zi5sandbox 1 y zi5sandbox 2 z", "", "x y z", "1"},
        {"zi5sandbox 9", "", "zi5sandbox 9", "9"},
        {"zi5sandbox zi5sandbox 1 a", "", "1 a", "zi5sandbox"},  // the word may be the prefix itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prog);
        EXPECT_EQ(StripSandboxPrefix(c.prog), c.program);
        EXPECT_EQ(LegacyWorkRequest(c.wr, c.prog), c.workRequest);
    }
    // A long program text costs no deep recursion.
    const std::string longProgram = "zi5sandbox " + std::string(1000000, 'a');
    EXPECT_EQ(StripSandboxPrefix(longProgram), longProgram);
}

TEST_F(LegacyImportTest, SameNameTwiceGivesOneProfileFromTheLater) {
    const std::string path = orvo::test::MakeTempFolder("legacy") + "/orvo.cfg";
    orvo::test::WriteFile(path, R"(<config><sessions>
        <s name="Dup" host="first" user="u1" wr="1"/>
        <s name="Dup" host="second"/>
    </sessions></config>)");
    LegacyConfig legacy(path);
    ConnectionStore store;
    // Both sessions map to one profile, and the later one replaces it field by field, so user and
    // wr are empty. A null target is expected to be ignored.
    legacy.ConvertTo(&store);
    legacy.ConvertTo(nullptr);
    EXPECT_EQ(store.GetTitles(), std::vector<std::string>{"Dup"});
    EXPECT_EQ(store.GetConnectionValue("Dup", "host"), "second");
    EXPECT_EQ(store.GetConnectionValue("Dup", "user"), "") << "field by field from the later session";
    EXPECT_EQ(store.GetConnectionValue("Dup", "wr"), "");
}

TEST_F(LegacyImportTest, BrokenFileGivesOneErrorAndOnlyTheParameters) {
    WriteLegacy("legacy_broken.cfg");
    ConnectionFiles files;
    // Migrate still returns true for an unreadable file: it shows exactly one error and writes a
    // user file that holds only parameters.
    EXPECT_TRUE(files.Migrate());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Error\tInvalid config file");
    ConnectionStore store;
    ASSERT_TRUE(files.Load(&store));
    EXPECT_TRUE(store.GetTitles().empty());
    // With no usable sessions, advanced mode is off and user selection is on.
    EXPECT_FALSE(store.GetBoolParameter("advanced_mode", true));
    EXPECT_TRUE(store.GetBoolParameter("user_select_app", false));
    // Written as "value": "", which reads back as a bool parameter.
    EXPECT_NE(orvo::test::ReadFile(UserFile()).find("\"name\": \"default_connection\",\n            \"value\": \"\""),
              std::string::npos);
}

// Nesting is measured before parsing; line ends come to the values as LF,
// whichever the file was saved with.
TEST_F(LegacyImportTest, TextsMeasuredAndParsed) {
    struct Case {
        const char* name;
        std::string text;
        size_t sessions;
        const char* first = nullptr;  // the first session's name
    };
    // 200000 unclosed "<x>" after a valid session must be rejected by the depth check before any
    // parsing.
    std::string deep = "<config><sessions><s name=\"A\"/>";
    for (int i = 0; i < 200000; ++i) deep += "<x>";
    // 300 nested "<x>" that are properly closed are still rejected for depth, although the
    // document is well-formed.
    std::string deepClosed = "<config><sessions><s name=\"A\"/>";
    for (int i = 0; i < 300; ++i) deepClosed += "<x>";
    for (int i = 0; i < 300; ++i) deepClosed += "</x>";
    deepClosed += "</sessions></config>";
    // The 100000 closing tags must not bring the depth below zero and cancel out the 100000
    // openings that follow, so the text is still rejected.
    std::string strayClosers;
    for (int i = 0; i < 100000; ++i) strayClosers += "</x>";
    for (int i = 0; i < 100000; ++i) strayClosers += "<a>";
    const Case cases[] = {
        {"closing tags before any opening pay for nothing", strayClosers, 0},
        {"hostile depth", deep, 0},
        {"closed but deeper than any configuration", deepClosed, 0},
        {"markup-like text in values, comments and CDATA",
         "<?xml version=\"1.0\"?><!-- <a><b><c> --><config><sessions>"
         "<s name=\"a>b\" prog='<x>'/><s name=\"c\"><![CDATA[<y><z>]]></s></sessions></config>",
         2, "a>b"},
        {"CR LF", "<config>\r\n<sessions><s name=\"two\r\nlines\"/></sessions>\r\n</config>\r\n", 1, "two\nlines"},
        {"lone CR", "<config>\r<sessions><s name=\"two\rlines\"/></sessions>\r</config>\r", 1, "two\nlines"},
        {"byte-order mark", "\xEF\xBB\xBF<config><sessions><s name=\"two\nlines\"/></sessions></config>", 1,
         "two\nlines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again for each case, giving a new message log, so the message count below
        // covers only that case.
        SetUp();
        const std::string path = orvo::test::MakeTempFolder("legacy") + "/orvo.cfg";
        orvo::test::WriteFile(path, c.text);
        LegacyConfig legacy(path);
        EXPECT_EQ(legacy.GetSessions().size(), c.sessions);
        // A rejected text shows exactly one message, and an accepted one shows none.
        EXPECT_EQ(Messages().size(), c.sessions ? 0u : 1u);
        if (c.first && !legacy.GetSessions().empty()) {
            EXPECT_EQ(legacy.GetSessions()[0].name, c.first);
        }
    }
}

// The file is read once and that text is parsed: a pipe hands the checked
// configuration to its first reader and another one to every later open, so
// a second read by name would import "Swapped" or nothing.
TEST_F(LegacyImportTest, TheTextMeasuredIsTheTextParsed) {
    const std::string path = orvo::test::MakeTempFolder("legacy") + "/orvo.cfg";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const std::string checked = "<config><sessions><s name=\"Checked\"/></sessions></config>";
    const std::string swapped = "<config><sessions><s name=\"Swapped\"/></sessions></config>";
    // A reader that closes early must not end the test with SIGPIPE.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    std::atomic<bool> imported{false};
    // The first blocking open waits until LegacyConfig opens the FIFO and hands it the checked
    // text. The loop then offers the swapped text to any later open, because a non-blocking
    // write-open succeeds only while a reader holds the FIFO.
    std::thread writer([&] {
        const auto give = [](int fd, const std::string& text) {
            if (write(fd, text.data(), text.size()) < 0) {
                // the reader has gone: nothing to give
            }
            close(fd);
        };
        give(open(path.c_str(), O_WRONLY | O_CLOEXEC), checked);  // waits for the first reader
        while (!imported) {
            const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // only while one reads
            if (fd >= 0) {
                give(fd, swapped);
            } else {
                std::this_thread::yield();
            }
        }
    });
    LegacyConfig legacy(path);
    // Setting the flag only after the constructor returns keeps "Swapped" on offer for the whole
    // import. The writer is joined before the old SIGPIPE handler comes back.
    imported = true;
    writer.join();
    sigaction(SIGPIPE, &before, nullptr);
    ASSERT_EQ(legacy.GetSessions().size(), 1u);
    EXPECT_EQ(legacy.GetSessions()[0].name, "Checked");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(LegacyImportTest, MinimalFileAndUndecryptablePassword) {
    const std::string path = orvo::test::MakeTempFolder("legacy") + "/orvo.cfg";
    // A pass value that does not decrypt gives an empty password and no session is dropped.
    orvo::test::WriteFile(path, R"(<config><sessions><s name="P" pass="bm90IGNpcGhlcnRleHQ="/></sessions></config>)");
    LegacyConfig legacy(path);
    ASSERT_EQ(legacy.GetSessions().size(), 1u);
    EXPECT_EQ(legacy.GetSessions()[0].password, "");

    LegacyConfig minimal(profiles_test::FixturePath("legacy_minimal.cfg"));
    ASSERT_EQ(minimal.GetSessions().size(), 1u);
    EXPECT_EQ(minimal.GetSessions()[0].host, "h");
    EXPECT_EQ(minimal.GetDefaultSession(), "");

    // A missing file gives no sessions and, unlike a broken one, no message.
    LegacyConfig missing(orvo::test::TestRoot() + "/absent.cfg");
    EXPECT_TRUE(missing.GetSessions().empty());
    EXPECT_TRUE(Messages().empty()) << "a missing file is not an error";
}

// An ini file as saved by a "Unicode" editor: byte-order mark, UTF-16LE.
std::string Utf16Le(const std::string& ascii) {
    // "\xFF\xFE" is the UTF-16LE byte-order mark, and each ASCII byte is followed by a zero byte.
    // Non-ASCII input would not be encoded correctly.
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

class LegacyIniTest : public profiles_test::ProfilesTest {
protected:
    // PROGRAMDATA points into the test root so the system ini path lands there. CLIENTNAME picks
    // the section "WS01 Settings".
    void SetUp() override {
        ProfilesTest::SetUp();
        setenv("PROGRAMDATA", (orvo::test::TestRoot() + "/programdata").c_str(), 1);
        setenv("CLIENTNAME", "WS01", 1);
    }
    // All three variables are removed so that later tests see neither the section name nor the
    // COMPUTERNAME set in ComputerName.
    void TearDown() override {
        unsetenv("CLIENTNAME");
        unsetenv("COMPUTERNAME");
        unsetenv("PROGRAMDATA");
    }
};

TEST_F(LegacyIniTest, StartupModeOfThisWorkstation) {
    struct Case {
        const char* name;
        std::string text;
        int mode;
    };
    // Section and key names match without regard to case, and the mode is the value's leading
    // digits ("2 more text" gives 2, "x" gives 0). The later entry wins. A header with extra
    // brackets still matches, and any other header ends the section. A blank before "=" breaks the
    // key. UTF-8 and UTF-16LE byte-order marks are both handled.
    const Case cases[] = {
        {"section and key without case", "[ws01 settings]\nfunction=3\n", 3},
        {"crlf lines", "[WS01 Settings]\r\nFUNCTION=2\r\n", 2},
        {"another section", "[WS02 Settings]\nFUNCTION=3\n", 0},
        {"leading digits", "[WS01 Settings]\nFUNCTION=2 more text\n", 2},
        {"no digits", "[WS01 Settings]\nFUNCTION=x\n", 0},
        {"later entry wins", "[WS01 Settings]\nFUNCTION=2\nFUNCTION=3\n", 3},
        {"brackets anywhere", "[[WS01] Settings]\nFUNCTION=4\n", 4},
        {"section left again", "[WS01 Settings]\n[Other]\nFUNCTION=3\n", 0},
        {"blank in key", "[WS01 Settings]\nFUNCTION =3\n", 0},
        {"utf-8 bom", "\xEF\xBB\xBF[WS01 Settings]\nFUNCTION=5\n", 5},
        {"utf-16 bom", Utf16Le("[WS01 Settings]\r\nFUNCTION=6\r\n"), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = GetSystemIniPath();
        // The folder part is everything before the last "/". It must exist before the ini file can
        // be written.
        orvo::paths::MakeFolders(path.substr(0, path.rfind('/')), 0755);
        orvo::test::WriteFile(path, c.text);
        // Kind 3 reads the file at GetSystemIniPath; the test expects it to load on every case,
        // even one that yields mode 0.
        IniSettings settings(3);
        EXPECT_TRUE(settings.IsLoaded());
        EXPECT_EQ(settings.GetStartupMode(), c.mode);
    }
}

TEST_F(LegacyIniTest, MissingFileAndOtherKinds) {
    // With no file present the settings are not loaded, and the start-up mode is 0.
    IniSettings missing(3);
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.GetStartupMode(), 0);

    orvo::test::WriteFile(DataFolder() + "kelvor.ini", "[WS01 Settings]\nFUNCTION=3\n");
    // Kind 2 reads "kelvor.ini" from the per-user data folder. Kind 0 resolves to the current
    // directory.
    IniSettings user(2);
    EXPECT_TRUE(user.IsLoaded());
    EXPECT_EQ(user.GetStartupMode(), 0) << "only the machine-wide kind has a start-up mode";
    EXPECT_EQ(user.GetPath(), GetDataFolder() + "kelvor.ini");
    EXPECT_EQ(IniSettings(0).GetPath(), "./kelvor.ini");
}

TEST_F(LegacyIniTest, SystemIniPath) {
    EXPECT_EQ(GetSystemIniPath(), orvo::test::TestRoot() + "/programdata/orvo/kelvor_system.ini");
    // With a ProgramData-style folder, the path is that folder plus "orvo\kelvor_system.ini",
    // mapped through MapWindowsPath.
    EXPECT_EQ(SystemIniPathFor("C:\\ProgramData", "C:\\Program Files\\kelvor.exe"),
              orvo::paths::MapWindowsPath("C:\\ProgramData\\orvo\\kelvor_system.ini"));

    // The older layout: "C:\orvo" when a file can be created there, and no
    // test file is left behind.
    const std::string older = "C:\\Documents and Settings\\All Users";
    const std::string cOrvo = orvo::paths::MapWindowsPath("C:\\orvo");
    EXPECT_EQ(SystemIniPathFor(older, "D:\\apps\\kelvor.exe"),
              orvo::paths::MapWindowsPath("D:\\orvo\\kelvor_system.ini"))
        << "C:\\orvo does not exist, so the program's drive is used";
    ASSERT_TRUE(orvo::paths::MakeFolders(cOrvo, 0755));
    // Once C:\orvo exists it is chosen over the program's drive, the probe file is gone again, and
    // a program path with no drive letter also gets C:\orvo.
    EXPECT_EQ(SystemIniPathFor(older, "D:\\apps\\kelvor.exe"), cOrvo + "/kelvor_system.ini");
    EXPECT_FALSE(orvo::test::FileExists(cOrvo + "/orvo_test.ini"));
    EXPECT_EQ(SystemIniPathFor(older, "/usr/bin/kelvor"), cOrvo + "/kelvor_system.ini");
}

TEST_F(LegacyIniTest, ComputerName) {
    // The name comes from CLIENTNAME, then COMPUTERNAME, and otherwise from some non-empty
    // fallback. The section name is that name plus " Settings".
    EXPECT_EQ(GetClientComputerName(), "WS01");
    unsetenv("CLIENTNAME");
    setenv("COMPUTERNAME", "PC7", 1);
    EXPECT_EQ(GetClientComputerName(), "PC7");
    unsetenv("COMPUTERNAME");
    EXPECT_FALSE(GetClientComputerName().empty());
    EXPECT_EQ(GetWorkstationSectionName(), GetClientComputerName() + " Settings");
}

}  // namespace
