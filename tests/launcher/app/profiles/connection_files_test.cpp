// The JSON connection files: round trips, how each member is read, refusal
// to replace files that did not load, modes, settings-file names, server
// settings applied to a profile, migration and the start-up helpers.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/shared/cipher.h"
#include "launcher/app/connection_files.h"
#include "launcher/app/connection_store.h"
#include "launcher/app/launch_token.h"
#include "launcher/app/remote_config.h"
#include "launcher/app/runner_options.h"
#include "launcher/app/server_settings.h"
#include "platform/helpers/paths.h"
#include "profiles_support.h"
#include "support/test_env.h"

using profiles_test::ModeOf;
using profiles_test::ReadFixture;

namespace {

// The profile members the writer emits after title, in written order.
// WrittenShapeOfEmptyStoreAndBareProfile compares against this order, and the round-trip test sets
// every one.
const char* const kWrittenFields[] = {"host", "remotehost", "program", "uname", "user", "savePassword",
                                      "setProgram", "password", "wr", "application",
                                      "supported_applications", "secure"};

// Same setup as the keep-on-save fixture, plus a helper to place raw bytes in the user file.
class ConnectionFilesTest : public profiles_test::ProfilesTest {
protected:
    ConnectionFiles files;
    RunnerOptions options;

    void SetUp() override {
        ProfilesTest::SetUp();
        files.SetRunnerOptions(&options);
    }

    // Writes the bytes unchanged, so tests can place malformed or empty text where Load expects
    // JSON.
    void WriteUserFile(const std::string& bytes) {
        DataFolder();
        orvo::test::WriteFile(UserFile(), bytes);
    }
};

TEST_F(ConnectionFilesTest, EveryWrittenFieldAndTokenRoundTripsWithNonAsciiText) {
    ConnectionStore store;
    // Mixes accented Latin, a dash and CJK characters. text.find(title) below passes only if these
    // are written as raw UTF-8, not escaped.
    const std::string title = "Station Ærø – 診療所";
    store.SetConnectionValue(title, "title", title);
    for (const char* field : kWrittenFields) {
        // Each field gets its own name plus a non-ASCII suffix, so a value swapped between two
        // fields would be caught.
        store.SetConnectionValue(title, field, std::string(field) + "-välue");
    }
    // Overwrites the password set in the loop. The check below expects this value for password and
    // the loop's value for every other field.
    store.SetConnectionValue(title, "password", "pässwörd ∑ 123");
    // application_exe is not among the written fields. After the reload, HasValue must be false
    // for it.
    store.SetConnectionValue(title, "application_exe", "not-written.exe");
    // Twelve keys, each containing '<'. Insertion order is 1..12, but a text sort would give 1,
    // 10, 11, 12, 2, and so on, so the order check below detects sorting.
    for (int i = 1; i <= 12; ++i) {
        store.SetClientToken(title, "client_token<" + std::to_string(i), "v" + std::to_string(i));
    }
    store.SetBoolParameter("advanced_mode", true);
    store.SetBoolParameter("user_select_app", false);
    store.SetParameter("default_connection", title);
    ASSERT_TRUE(files.Save(&store));

    const std::string text = orvo::test::ReadFile(UserFile());
    // The password must not appear in clear text anywhere in the file.
    EXPECT_EQ(text.find("pässwörd"), std::string::npos) << "password stored in clear";
    EXPECT_NE(text.find(title), std::string::npos) << "title not written as UTF-8";
    // Checks that nested lines are indented by four spaces.
    EXPECT_NE(text.find("\n    \"parameters\": ["), std::string::npos) << "indent of four";

    ConnectionStore back;
    ASSERT_TRUE(files.Load(&back));
    ASSERT_EQ(back.GetTitles(), std::vector<std::string>{title});
    EXPECT_EQ(back.GetConnectionValue(title, "title"), title);
    for (const char* field : kWrittenFields) {
        const std::string expected =
            std::string(field) == "password" ? "pässwörd ∑ 123" : std::string(field) + "-välue";
        EXPECT_EQ(back.GetConnectionValue(title, field), expected) << field;
    }
    EXPECT_FALSE(back.FindConnection(title)->HasValue("application_exe"));
    std::vector<std::string> keys;
    for (int i = 1; i <= 12; ++i) keys.push_back("client_token<" + std::to_string(i));
    EXPECT_EQ(back.FindConnection(title)->GetClientTokenKeys(), keys) << "tokens keep their order";
    EXPECT_EQ(back.FindConnection(title)->GetClientToken("client_token<10"), "v10");
    EXPECT_TRUE(back.GetBoolParameter("advanced_mode", false));
    EXPECT_FALSE(back.GetBoolParameter("user_select_app", true));
    EXPECT_EQ(back.GetParameter("default_connection"), title);
}

TEST_F(ConnectionFilesTest, WrittenShapeOfEmptyStoreAndBareProfile) {
    ConnectionStore empty;
    // An empty store writes only an empty parameters array and no connections key. A null store
    // gives an empty string.
    EXPECT_EQ(ConnectionStoreToJson(&empty, true), "{\n    \"parameters\": []\n}");
    EXPECT_EQ(ConnectionStoreToJson(nullptr, true), "");

    ConnectionStore store;
    store.SetConnectionValue("Main", "host", "h");
    rapidjson::Document json;
    json.Parse(ConnectionStoreToJson(&store, true).c_str());
    ASSERT_TRUE(json.IsObject());
    const auto& profile = json["connections"][0];
    // With no tokens, client_tokens is left out. password is written even though it was never set,
    // as empty text.
    EXPECT_FALSE(profile.HasMember("client_tokens"));
    EXPECT_STREQ(profile["password"].GetString(), "");
    EXPECT_STREQ(profile["title"].GetString(), "Main");
    // Members in the written order.
    std::vector<std::string> names;
    for (auto it = profile.MemberBegin(); it != profile.MemberEnd(); ++it) names.push_back(it->name.GetString());
    // Only host was set, yet all thirteen members appear: title first, then kWrittenFields in
    // order.
    std::vector<std::string> expected = {"title"};
    expected.insert(expected.end(), std::begin(kWrittenFields), std::end(kWrittenFields));
    EXPECT_EQ(names, expected);
}

TEST_F(ConnectionFilesTest, ReadingRules) {
    struct Case {
        const char* name;
        const char* json;
        std::vector<std::string> titles;
        const char* check;  // "bool:NAME=0/1", "string:NAME=VALUE", "field:TITLE/KEY=VALUE", "token:TITLE/KEY=VALUE"
    };
    const Case cases[] = {
        {"empty string value sets bool false", R"({"parameters":[{"name":"x","value":""}]})", {}, "bool:x=0"},
        {"string value", R"({"parameters":[{"name":"x","value":"abc"}]})", {}, "string:x=abc"},
        {"bool value", R"({"parameters":[{"value":true,"name":"x"}]})", {}, "bool:x=1"},
        {"number value is no value", R"({"parameters":[{"name":"x","value":5}]})", {}, "none:x"},
        {"name not a string", R"({"parameters":[{"name":5,"value":true}]})", {}, "none:5"},
        {"parameters not an array", R"({"parameters":{"name":"x","value":true}})", {}, "none:x"},
        {"number member reads empty", R"({"connections":[{"title":"T","host":4000}]})", {"T"}, "field:T/host="},
        {"no title: tokens only, under the empty title",
         R"({"connections":[{"host":"h","client_tokens":[{"key":"k","value":"v"}]}]})", {""}, "token:/k=v"},
        {"title not a string", R"({"connections":[{"title":7,"host":"h"}]})", {}, "none:"},
        {"first string title counts", R"({"connections":[{"title":7,"title":"T","host":"h"}]})", {"T"},
         "field:T/host=h"},
        {"unknown member kept as field", R"({"connections":[{"title":"T","extra":"e"}]})", {"T"},
         "field:T/extra=e"},
        {"token needs key and value", R"({"connections":[{"title":"T","client_tokens":[{"key":"k","value":""}]}]})",
         {"T"}, "notoken:T/k"},
        {"bad password reads empty", R"({"connections":[{"title":"T","password":"not base64!"}]})", {"T"},
         "field:T/password="},
        {"deep nesting in an unknown member",
         nullptr, {"T"}, "field:T/host=h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string json = c.json ? c.json : "";
        // A null json builds an unknown member nested 200000 brackets deep. The load must still
        // succeed and keep host.
        if (!c.json) {
            json = R"({"connections":[{"title":"T","host":"h","deep":)" + std::string(200000, '[') +
                   std::string(200000, ']') + "}]}";
        }
        // Each case uses a fresh temp folder and LoadFile on that path, so the user file is never
        // touched.
        const std::string path = orvo::test::MakeTempFolder("read") + "/c.cfg";
        orvo::test::WriteFile(path, json);
        ConnectionStore store;
        ASSERT_TRUE(files.LoadFile(path, &store));
        EXPECT_EQ(store.GetTitles(), c.titles);

        // The check string is split at ':', '=' and '/'. For example, "field:T/host=h" gives kind
        // field, title T, key host, right h. "none:5" has no '=', so right is empty. "token:/k=v"
        // gives the empty title.
        const std::string check = c.check;
        const std::string kind = check.substr(0, check.find(':'));
        const std::string rest = check.substr(check.find(':') + 1);
        const std::string left = rest.substr(0, rest.find('='));
        const std::string right = rest.find('=') == std::string::npos ? "" : rest.substr(rest.find('=') + 1);
        const std::string title = left.substr(0, left.find('/'));
        const std::string key = left.find('/') == std::string::npos ? "" : left.substr(left.find('/') + 1);
        if (kind == "bool") {
            // The default passed is the opposite of the expected value, so a parameter that was
            // never read cannot pass by accident.
            EXPECT_EQ(store.GetBoolParameter(left, right != "1"), right == "1");
        } else if (kind == "string") {
            EXPECT_EQ(store.GetParameter(left, "<none>"), right);
        } else if (kind == "none") {
            // A none case needs no name: it requires that neither a bool nor a text parameter was
            // read.
            EXPECT_TRUE(store.GetBoolParameterNames().empty());
            EXPECT_TRUE(store.GetParameterNames().empty());
        } else if (kind == "field") {
            ASSERT_TRUE(store.HasConnection(title));
            EXPECT_TRUE(store.FindConnection(title)->HasValue(key));
            EXPECT_EQ(store.GetConnectionValue(title, key), right);
        } else if (kind == "token") {
            ASSERT_TRUE(store.HasConnection(title));
            EXPECT_EQ(store.FindConnection(title)->GetClientToken(key), right);
            // The untitled profile must hold tokens only. Its host was dropped.
            EXPECT_TRUE(store.FindConnection(title)->GetFields().empty());
        } else if (kind == "notoken") {
            EXPECT_TRUE(store.FindConnection(title)->GetClientTokenKeys().empty());
        }
    }
    // The one message: the password that could not be read, said once.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("The saved password of session T"), std::string::npos);
}

// Files that do not load cleanly stay byte for byte as they were, whatever
// operation later tries to save.
TEST_F(ConnectionFilesTest, FilesThatDoNotLoadCleanlyAreNeverReplaced) {
    struct Case {
        const char* fixture;
        bool loads;
        const char* loadMessage;  // "" for none
    };
    // The first four fail to load and report an invalid format. The last three load silently, yet
    // must still never be replaced.
    const Case cases[] = {
        {"truncated.cfg", false, "invalid format for config file"},
        {"not_object.cfg", false, "invalid format for config file"},
        {"trailing_comment.cfg", false, "invalid format for config file"},
        // An exponent beyond the reader's reach (its sum with the fraction's
        // length overflows): refused before the reader converts it.
        {"huge_exponent.cfg", false, "invalid format for config file"},
        {"duplicate_member.cfg", true, ""},
        {"duplicate_root.cfg", true, ""},
        {"nul_inside.cfg", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        SetUp();
        // The invalid-format message is shown once per ConnectionFiles object. Reusing files would
        // hide it after the first case.
        ConnectionFiles fresh;  // the invalid-format box is once per run
        fresh.SetRunnerOptions(&options);
        const std::string original = ReadFixture(c.fixture);
        WriteUserFile(original);

        ConnectionStore store;
        EXPECT_EQ(fresh.Load(&store), c.loads);
        const std::vector<std::string> loadMessages = Messages();
        if (*c.loadMessage) {
            ASSERT_EQ(loadMessages.size(), 1u);
            EXPECT_NE(loadMessages[0].find(c.loadMessage), std::string::npos);
        } else {
            EXPECT_TRUE(loadMessages.empty());
        }

        // Every operation that writes is tried in turn: Save, default connection, created session,
        // server settings and migration. Each must leave the file alone.
        store.SetConnectionValue("New", "title", "New");
        store.SetConnectionValue("New", "host", "n");
        EXPECT_FALSE(fresh.Save(&store));
        EXPECT_FALSE(fresh.SetDefaultConnection("New"));
        EXPECT_FALSE(fresh.WriteCreatedSession("Main", "hostZ", "uZ", true, true));
        auto settings = std::make_unique<ServerSettings>();
        settings->SetClientToken("k", "v");
        // The return value is not checked here. The byte comparison below covers
        // ApplyServerSettings too.
        fresh.ApplyServerSettings(settings.get(), "Main");
        EXPECT_FALSE(fresh.Migrate());

        EXPECT_EQ(orvo::test::ReadFile(UserFile()), original);
        const std::vector<std::string> all = Messages();
        // At least one message must follow the load's own, and the last one says the file was
        // kept.
        ASSERT_GT(all.size(), loadMessages.size());
        EXPECT_NE(all.back().find("it was kept and the changes were not saved"), std::string::npos);
    }
}

TEST_F(ConnectionFilesTest, EmptyAndMissingFiles) {
    ConnectionStore store;
    // A missing file makes Load return false without any message.
    EXPECT_FALSE(files.Load(&store));
    EXPECT_TRUE(Messages().empty()) << "a missing file is silent";
    EXPECT_FALSE(files.Load(nullptr));
    EXPECT_FALSE(files.Save(nullptr));

    WriteUserFile("");
    EXPECT_FALSE(files.Load(&store));
    ASSERT_EQ(Messages().size(), 1u);
    // An empty file, unlike a missing one, is reported with its path.
    EXPECT_EQ(Messages()[0], "Message\tERROR: Empty config file: " + UserFile());

    // An empty file holds nothing to lose: a save may replace it.
    store.SetConnectionValue("Main", "host", "h");
    // HasConnection reads the file again, so this shows the save really replaced the empty file.
    EXPECT_TRUE(files.Save(&store));
    EXPECT_TRUE(files.HasConnection("Main"));
}

TEST_F(ConnectionFilesTest, InvalidFormatIsReportedOncePerRun) {
    WriteUserFile("{");
    ConnectionStore store;
    EXPECT_FALSE(files.Load(&store));
    // Two failed loads on the same object, but only one message.
    EXPECT_FALSE(files.Load(&store));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Message\tERROR: invalid format for config file " + UserFile());
}

TEST_F(ConnectionFilesTest, UserFilesArePrivateAndReplacedAtomically) {
    // A data folder an older version left open to others is closed.
    DataFolder();
    // The folder starts at 0755. The save must tighten it to 0700 and write the file as 0600.
    chmod(GetDataFolder().c_str(), 0755);
    ConnectionStore store;
    store.SetConnectionValue("Main", "password", "secret");
    ASSERT_TRUE(files.Save(&store));
    EXPECT_EQ(ModeOf(UserFile()), 0600);
    EXPECT_EQ(ModeOf(GetDataFolder()), 0700);
    ASSERT_TRUE(files.SaveSettings("Main", "u1", &store));
    EXPECT_EQ(ModeOf(GetSettingsFilePath("Main", "u1")), 0600);

    // A save that cannot complete leaves the old file whole: the folder is
    // made read-only so no temp file can be created beside it, then (which
    // holds for root too) the new text is cut short by the file-size limit.
    const std::string before = orvo::test::ReadFile(UserFile());
    store.SetConnectionValue("Main", "host", "other");
    // Skipped for root, who can create files in a read-only folder anyway.
    if (geteuid() != 0) {
        chmod(GetDataFolder().c_str(), 0500);
        EXPECT_FALSE(files.Save(&store));
        chmod(GetDataFolder().c_str(), 0700);
        EXPECT_EQ(orvo::test::ReadFile(UserFile()), before);
    }
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The limit raises SIGXFSZ on an oversized write. Ignoring the signal turns that into a write
    // error instead of killing the test process.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 16 bytes is smaller than the saved text, which holds the host "other" and more.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = files.Save(&store);
    // The limit and the handler are restored before any check, so the reads below are not cut
    // short.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(orvo::test::ReadFile(UserFile()), before);
    // No temp file is left beside the file.
    std::string out;
    orvo::test::RunProgram({"ls", "-A", GetDataFolder()}, &out);
    // Only the settings file saved earlier and the user file remain, so no temp file was left
    // behind.
    EXPECT_EQ(out, "Main~u1_solvane_settings.cfg\nsolvane_connections.cfg\n");
}

TEST_F(ConnectionFilesTest, SharedConfigurationUsesTheMachineFile) {
    // In shared mode, saves go to the machine-wide file, which must be readable by all users.
    // Migration and copying return false.
    options.SetSharedConfig(true);
    ConnectionStore store;
    store.SetConnectionValue("Shared", "host", "h");
    ASSERT_TRUE(files.Save(&store));
    EXPECT_TRUE(orvo::test::FileExists(GetConnectionFilePath(true)));
    EXPECT_FALSE(orvo::test::FileExists(UserFile()));
    EXPECT_EQ(ModeOf(GetConnectionFilePath(true)), 0644) << "every user of the machine reads it";
    EXPECT_EQ(GetConnectionFilePath(true), orvo::paths::ProgramDataFolder() + "/orvo/default_solvane_connections.cfg");
    EXPECT_FALSE(files.Migrate());
    EXPECT_FALSE(files.CopyDefaultConnectionFile());
}

TEST_F(ConnectionFilesTest, SettingsFileNamesStayInTheDataFolder) {
    struct Case {
        const char* title;
        const char* user;
        bool accepted;
    };
    // Names containing '/' or '\\' in either part are refused. ".." on its own is allowed, because
    // it is joined with '~' into a single name.
    const Case cases[] = {
        {"Main", "u1", true},
        {"..", "..", true},  // "..~.._solvane_settings.cfg" is one plain name
        {"Main", "../../etc/x", false},
        {"../escape", "u", false},
        {"Main", "dom\\user", false},
        {"/abs", "u", false},
    };
    ConnectionStore store;
    store.SetParameter("supported_applications", "A:a.exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " / " + c.user);
        const std::string path = GetSettingsFilePath(c.title, c.user);
        // An empty path marks a refused pair. SaveSettings and DeleteSettingsFile must agree with
        // it.
        EXPECT_EQ(!path.empty(), c.accepted);
        EXPECT_EQ(files.SaveSettings(c.title, c.user, &store), c.accepted);
        if (c.accepted) {
            // For example, Main and u1 give "Main~u1_solvane_settings.cfg" directly inside the
            // data folder.
            EXPECT_EQ(path, GetDataFolder() + c.title + "~" + c.user + "_solvane_settings.cfg");
            ConnectionStore back;
            EXPECT_TRUE(files.LoadSettings(c.title, c.user, &back));
            EXPECT_EQ(back.GetParameter("supported_applications"), "A:a.exe");
            EXPECT_TRUE(DeleteSettingsFile(c.title, c.user));
            EXPECT_FALSE(orvo::test::FileExists(path));
        } else {
            EXPECT_FALSE(DeleteSettingsFile(c.title, c.user));
        }
    }
    // Deleting a settings file that does not exist counts as success.
    EXPECT_TRUE(DeleteSettingsFile("Main", "nobody")) << "nothing to delete is fine";
    std::string out;
    // Searches the whole test root, so a file written outside the data folder by a refused name
    // would be found.
    orvo::test::RunProgram({"find", orvo::test::TestRoot(), "-name", "*_solvane_settings.cfg"}, &out);
    EXPECT_EQ(out, "");
}

TEST_F(ConnectionFilesTest, DefaultConnection) {
    EXPECT_EQ(files.GetDefaultConnection(), "");
    ASSERT_TRUE(files.SetDefaultConnection("Main"));
    EXPECT_EQ(files.GetDefaultConnection(), "Main");
    // Setting the default connection does not create a profile with that title.
    EXPECT_FALSE(files.HasConnection("Main"));
}

class ApplyServerSettingsTest : public ConnectionFilesTest {
protected:
    // Saves Main with a password, a program, wr, both flags and the tokens B then A. Each case
    // then compares the file against this profile.
    void SaveProfile(const std::string& savePassword, const std::string& setProgram) {
        ConnectionStore store;
        store.SetConnectionValue("Main", "title", "Main");
        store.SetConnectionValue("Main", "password", "pw");
        store.SetConnectionValue("Main", "program", "prog");
        store.SetConnectionValue("Main", "wr", "12");
        store.SetConnectionValue("Main", "savePassword", savePassword);
        store.SetConnectionValue("Main", "setProgram", setProgram);
        store.SetConnectionValue("Main", "supported_applications", "A:a.exe");
        store.SetClientToken("Main", "B", "2");
        store.SetClientToken("Main", "A", "1");
        ASSERT_TRUE(files.Save(&store));
    }

    // Builds the host's XML. savePassword is written as true/false and setProgram as 1/0, and the
    // tokens are appended as given.
    std::unique_ptr<ServerSettings> Host(bool savePassword, bool setProgram, const char* tokens) {
        RemoteConfig config;
        std::string xml = std::string("<orvo_runner><savePassword>") + (savePassword ? "true" : "false") +
                          "</savePassword><setProgram>" + (setProgram ? "1" : "0") +
                          "</setProgram><supported_applications>A:a.exe</supported_applications>" + tokens +
                          "</orvo_runner>";
        EXPECT_TRUE(config.Parse(xml));
        return ServerSettings::FromConfig(config);
    }
};

TEST_F(ApplyServerSettingsTest, WritesOnlyWhenTheProfileChanges) {
    struct Case {
        const char* name;
        bool savePassword, setProgram;
        const char* tokens;
        bool written;
        const char* password, *program, *wr;
    };
    const Case cases[] = {
        {"same values, tokens in another order", true, true,
         "<client_token>A=1</client_token><client_token>B=2</client_token>", false, "pw", "prog", "12"},
        {"savePassword off clears the password", false, true,
         "<client_token>B=2</client_token><client_token>A=1</client_token>", true, "", "prog", "12"},
        {"setProgram off clears program and wr", true, false,
         "<client_token>B=2</client_token><client_token>A=1</client_token>", true, "pw", "", ""},
        {"a changed token", true, true, "<client_token>B=3</client_token><client_token>A=1</client_token>", true,
         "pw", "prog", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SaveProfile("true", "true");
        const std::string before = orvo::test::ReadFile(UserFile());
        auto host = Host(c.savePassword, c.setProgram, c.tokens);
        EXPECT_EQ(files.ApplyServerSettings(host.get(), "Main"), c.written);
        if (!c.written) {
            // When nothing changed, the file must match byte for byte.
            EXPECT_EQ(orvo::test::ReadFile(UserFile()), before);
        }
        ConnectionStore store;
        ASSERT_TRUE(files.Load(&store));
        EXPECT_EQ(store.GetConnectionValue("Main", "password"), c.password);
        EXPECT_EQ(store.GetConnectionValue("Main", "program"), c.program);
        EXPECT_EQ(store.GetConnectionValue("Main", "wr"), c.wr);
        EXPECT_EQ(store.GetConnectionValue("Main", "savePassword"), c.savePassword ? "true" : "false");
        // The stored flag is the text "true" or "false" even though the XML gave "1" or "0".
        EXPECT_EQ(store.GetConnectionValue("Main", "setProgram"), c.setProgram ? "true" : "false");
        if (c.written) {
            // After a write, token keys follow the host's order.
            EXPECT_EQ(store.FindConnection("Main")->GetClientTokenKeys(), host->GetClientTokenKeys());
        }
    }
}

TEST_F(ApplyServerSettingsTest, UnknownTitleOrNoSettingsChangeNothing) {
    SaveProfile("true", "true");
    const std::string before = orvo::test::ReadFile(UserFile());
    // Null settings or a title not in the file must return false and leave the file untouched.
    EXPECT_FALSE(files.ApplyServerSettings(nullptr, "Main"));
    auto host = Host(false, false, "");
    EXPECT_FALSE(files.ApplyServerSettings(host.get(), "Other"));
    EXPECT_EQ(orvo::test::ReadFile(UserFile()), before);
}

TEST_F(ConnectionFilesTest, MigrationSources) {
    // Nothing anywhere: no file is created.
    EXPECT_FALSE(files.Migrate());
    EXPECT_FALSE(orvo::test::FileExists(UserFile()));

    // The shared default file is copied, privately.
    ConnectionStore shared;
    shared.SetConnectionValue("FromShared", "host", "s");
    ASSERT_TRUE(WriteWholeFile(GetConnectionFilePath(true), ConnectionStoreToJson(&shared, true), 0644, 0755));
    EXPECT_TRUE(files.Migrate());
    EXPECT_TRUE(files.HasConnection("FromShared"));
    // The private copy is 0600, whatever the shared source's mode.
    EXPECT_EQ(ModeOf(UserFile()), 0600);

    // With the user file present nothing happens, and a copy never replaces it.
    EXPECT_FALSE(files.Migrate());
    const std::string before = orvo::test::ReadFile(UserFile());
    // With the user file present, a copy must return false and change nothing.
    EXPECT_FALSE(files.CopyDefaultConnectionFile());
    EXPECT_EQ(orvo::test::ReadFile(UserFile()), before);
}

TEST_F(ConnectionFilesTest, StartupPassAndCreatedSessions) {
    ConnectionStore shared;
    shared.SetConnectionValue("FromShared", "host", "s");
    ASSERT_TRUE(WriteWholeFile(GetConnectionFilePath(true), ConnectionStoreToJson(&shared, true), 0644, 0755));
    ConnectionStore store;
    // Copies the shared file, then loads, so the store holds the copied profile.
    files.LoadAndMigrate(&store);
    EXPECT_EQ(store.GetTitles(), std::vector<std::string>{"FromShared"}) << "loaded again after the copy";

    EXPECT_TRUE(files.WriteCreatedSession("Main", "hostA", "u1", true, false));
    // Creating a session also makes it the default connection.
    EXPECT_EQ(files.GetDefaultConnection(), "Main");
    ConnectionStore back;
    ASSERT_TRUE(files.Load(&back));
    EXPECT_EQ(back.GetConnectionValue("Main", "host"), "hostA");
    EXPECT_EQ(back.GetConnectionValue("Main", "user"), "u1");
    EXPECT_EQ(back.GetConnectionValue("Main", "title"), "Main");

    // Same title without overwrite: nothing changes.
    const std::string before = orvo::test::ReadFile(UserFile());
    // The fifth argument false means an existing title is left as it is.
    EXPECT_FALSE(files.WriteCreatedSession("Main", "hostB", "u2", false, false));
    EXPECT_EQ(orvo::test::ReadFile(UserFile()), before);

    // With overwrite: the three fields change, the others stay.
    {
        ConnectionStore edit;
        ASSERT_TRUE(files.Load(&edit));
        edit.SetConnectionValue("Main", "application", "Solvane");
        ASSERT_TRUE(files.Save(&edit));
    }
    // With overwrite on, host changes while a member set before, application, stays.
    EXPECT_TRUE(files.WriteCreatedSession("Main", "hostB", "u2", false, true));
    ConnectionStore after;
    ASSERT_TRUE(files.Load(&after));
    EXPECT_EQ(after.GetConnectionValue("Main", "host"), "hostB");
    EXPECT_EQ(after.GetConnectionValue("Main", "application"), "Solvane");
    EXPECT_EQ(files.GetDefaultConnection(), "Main");

    // An empty title or an empty host is rejected.
    EXPECT_FALSE(files.WriteCreatedSession("", "h", "u", false, false));
    EXPECT_FALSE(files.WriteCreatedSession("T", "", "u", false, false));
}

TEST(IdentityTexts, VersionAndClientId) {
    EXPECT_EQ(GetVersionString(), "3.2002 revision 2056");
    EXPECT_EQ(GetClientId(true), "KOV-RUNNER(FIPS1;)");
    EXPECT_EQ(GetClientId(false), "KOV-RUNNER(FIPS0;)");
    // The no-argument form asks the function given to SetFipsModeQuery. Passing nullptr afterwards
    // restores the false form, so later tests do not inherit the query.
    SetFipsModeQuery([] { return true; });
    EXPECT_EQ(GetClientId(), "KOV-RUNNER(FIPS1;)");
    SetFipsModeQuery(nullptr);
    EXPECT_EQ(GetClientId(), "KOV-RUNNER(FIPS0;)");
}

}  // namespace
