// A save replaces a connection file with what the store holds, yet keeps
// whatever the store does not model or did not change: members and keys the
// writer does not know, values of other types, profiles without a title,
// repeated titles, and saved passwords that cannot be read.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/shared/cipher.h"
#include "launcher/app/connection_files.h"
#include "launcher/app/connection_store.h"
#include "launcher/app/launch_token.h"
#include "launcher/app/runner_options.h"
#include "profiles_support.h"
#include "support/test_env.h"

namespace {

using Json = rapidjson::Document;

// Fixture that loads, edits and saves one user connection file. Every check reads the saved file
// back from disk, so it sees exactly what the writer produced.
class KeepOnSaveTest : public profiles_test::ProfilesTest {
protected:
    // The loop in WhatTheStoreDoesNotModelSurvivesASave calls SetUp again without building a new
    // fixture, so this one ConnectionFiles object serves every case of that test.
    ConnectionFiles files;
    RunnerOptions options;

    void SetUp() override {
        ProfilesTest::SetUp();
        // files is handed a pointer to options, so options must stay alive for as long as files
        // loads or saves. Both live in the fixture for that reason.
        files.SetRunnerOptions(&options);
    }

    // Writes `text` as the user file, loads it, lets `change` edit the
    // store, saves, and returns the saved file parsed.
    Json LoadChangeSave(const std::string& text, const std::function<void(ConnectionStore&)>& change) {
        // Runs before the write so the user file has its data folder. The symlink test calls it
        // before linking for the same reason.
        DataFolder();
        orvo::test::WriteFile(UserFile(), text);
        ConnectionStore store;
        // EXPECT rather than ASSERT, so a failed load still goes on to Save and the parse. The
        // returned document then shows what the failure left on disk.
        EXPECT_TRUE(files.Load(&store));
        change(store);
        EXPECT_TRUE(files.Save(&store));
        Json saved;
        // The saved text is parsed from the file, not taken from the store, so the checks can see
        // members the store never modelled.
        saved.Parse(orvo::test::ReadFile(UserFile()).c_str());
        // If the saved text is not an object, Profile below finds no connections and returns
        // nullptr. Each case's ASSERT then stops the check early instead of crashing.
        EXPECT_TRUE(saved.IsObject());
        return saved;
    }
};

// Returns nullptr when connections is missing, is not an array, or has no element at index.
// Callers can therefore ASSERT_NE on it or pass it straight to Str.
const rapidjson::Value* Profile(const Json& doc, size_t index) {
    if (!doc.HasMember("connections") || !doc["connections"].IsArray()) return nullptr;
    const auto& list = doc["connections"];
    return index < list.Size() ? &list[static_cast<rapidjson::SizeType>(index)] : nullptr;
}

std::string Str(const rapidjson::Value* object, const char* member) {
    if (!object || !object->HasMember(member) || !(*object)[member].IsString()) return "<none>";
    return (*object)[member].GetString();
}

// Changes only the host of Main. Every other member in the saved file must therefore come from the
// file itself, and "changed-host" in the result proves the save took place.
void Touch(ConnectionStore& store) { store.SetConnectionValue("Main", "host", "changed-host"); }

TEST_F(KeepOnSaveTest, WhatTheStoreDoesNotModelSurvivesASave) {
    struct Case {
        const char* name;
        std::string file;
        std::function<void(const Json&)> check;
    };
    // Each case writes its file, applies Touch, saves, and runs its check on the saved document.
    const std::vector<Case> cases = {
        {"unknown profile members keep their values and types",
         R"({"parameters": [], "connections": [{"title": "Main", "host": "h", "colour": "blue",
             "port": 4000, "kiosk": true, "extra": {"a": [1, 2]}}]})",
         [](const Json& doc) {
             const auto* main = Profile(doc, 0);
             ASSERT_NE(main, nullptr);
             // host is the only value Touch changed. colour, port, kiosk and extra must keep both
             // their values and their JSON types: port must stay the integer 4000, not become text
             // or vanish.
             EXPECT_EQ(Str(main, "host"), "changed-host");
             EXPECT_EQ(Str(main, "colour"), "blue");
             ASSERT_TRUE(main->HasMember("port") && (*main)["port"].IsInt());
             EXPECT_EQ((*main)["port"].GetInt(), 4000);
             ASSERT_TRUE(main->HasMember("kiosk") && (*main)["kiosk"].IsBool());
             EXPECT_TRUE((*main)["kiosk"].GetBool());
             ASSERT_TRUE(main->HasMember("extra") && (*main)["extra"].IsObject());
         }},
        {"a true savePassword stays true",
         R"({"parameters": [], "connections": [{"title": "Main", "savePassword": true}]})",
         [](const Json& doc) {
             const auto* main = Profile(doc, 0);
             // savePassword is one of the written fields, yet a JSON true must come back as a
             // bool, not be rewritten as text.
             ASSERT_TRUE(main && main->HasMember("savePassword") && (*main)["savePassword"].IsBool());
             EXPECT_TRUE((*main)["savePassword"].GetBool());
         }},
        {"an empty parameter value stays an empty text",
         R"({"parameters": [{"name": "advanced_mode", "value": ""}, {"name": "n", "value": 5},
             {"name": "user_select_app", "value": true, "note": "kept"}], "connections": [{"title": "Main"}]})",
         [](const Json& doc) {
             const auto& parameters = doc["parameters"];
             // A count of three shows that none of the three parameters was dropped or repeated.
             // The empty text, the number and the bool carrying an extra note member are each
             // checked below.
             ASSERT_EQ(parameters.Size(), 3u);
             bool sawEmpty = false, sawNumber = false, sawNote = false;
             for (const auto& p : parameters.GetArray()) {
                 const std::string name = p["name"].GetString();
                 // ReadingRules shows that an empty value is read as bool false. This check proves
                 // the save does not write that false back in place of the empty text.
                 if (name == "advanced_mode") sawEmpty = p["value"].IsString() && p["value"].GetStringLength() == 0;
                 if (name == "n") sawNumber = p["value"].IsInt() && p["value"].GetInt() == 5;
                 if (name == "user_select_app") sawNote = p.HasMember("note") && p["value"].IsBool();
             }
             EXPECT_TRUE(sawEmpty);
             EXPECT_TRUE(sawNumber);
             EXPECT_TRUE(sawNote);
         }},
        {"profiles without a title and other elements stay",
         R"({"parameters": [], "connections": [{"title": "Main"}, {"host": "untitled-host"}, 7]})",
         [](const Json& doc) {
             // Element 1 has no title and element 2 is not an object. A count of three, with each
             // still in place, shows the writer leaves both where they were.
             ASSERT_EQ(doc["connections"].Size(), 3u);
             EXPECT_EQ(Str(Profile(doc, 1), "host"), "untitled-host");
             EXPECT_TRUE(doc["connections"][2].IsInt());
         }},
        {"top-level keys stay",
         R"({"version": 3, "parameters": [], "connections": [{"title": "Main"}], "site": {"name": "x"}})",
         [](const Json& doc) {
             // version and site sit beside parameters and connections at the top level. Both must
             // survive with their types.
             ASSERT_TRUE(doc.HasMember("version") && doc["version"].IsInt());
             EXPECT_EQ(doc["version"].GetInt(), 3);
             ASSERT_TRUE(doc.HasMember("site") && doc["site"].IsObject());
         }},
        {"both profiles of a repeated title stay",
         R"({"parameters": [], "connections": [{"title": "Main", "host": "first", "user": "u-first"},
             {"title": "Main", "host": "second", "wr": "w-second"}]})",
         [](const Json& doc) {
             // With two profiles titled Main, the host change lands on the second one (index 1).
             // The first keeps host and user, and the second keeps its own wr.
             ASSERT_EQ(doc["connections"].Size(), 2u);
             EXPECT_EQ(Str(Profile(doc, 0), "host"), "first");
             EXPECT_EQ(Str(Profile(doc, 0), "user"), "u-first");
             EXPECT_EQ(Str(Profile(doc, 1), "host"), "changed-host");
             EXPECT_EQ(Str(Profile(doc, 1), "wr"), "w-second");
         }},
    };
    for (const Case& c : cases) {
        // Names the failing case, since every case runs inside this one test.
        SCOPED_TRACE(c.name);
        // Resets the ProfilesTest state so each case starts from a clean folder and message list.
        SetUp();
        c.check(LoadChangeSave(c.file, Touch));
    }
}

TEST_F(KeepOnSaveTest, ChangesAndDeletionsStillTakeEffect) {
    const std::string file =
        R"({"parameters": [{"name": "advanced_mode", "value": ""}], "connections": [
            {"title": "Main", "savePassword": true, "colour": "blue"}, {"title": "Gone", "host": "g"},
            {"title": "Gone", "host": "g2"}]})";
    // The edits cover four kinds of change: a parameter's type, a field's text, an unknown field
    // the writer does not list, and removal of a title held by two profiles.
    const Json doc = LoadChangeSave(file, [](ConnectionStore& store) {
        store.SetBoolParameter("advanced_mode", true);
        store.SetConnectionValue("Main", "savePassword", "false");
        store.SetConnectionValue("Main", "colour", "red");
        store.RemoveConnection("Gone");
    });
    ASSERT_EQ(doc["parameters"].Size(), 1u);
    // The single parameter stays a single entry, and its value becomes a JSON bool true in place
    // of the empty text.
    EXPECT_TRUE(doc["parameters"][0]["value"].IsBool() && doc["parameters"][0]["value"].GetBool());
    // RemoveConnection("Gone") must drop both profiles titled Gone, leaving Main alone.
    ASSERT_EQ(doc["connections"].Size(), 1u);
    // Str returns a value only for strings, so this requires the saved savePassword to be the text
    // "false", replacing the file's bool true.
    EXPECT_EQ(Str(Profile(doc, 0), "savePassword"), "false");
    EXPECT_EQ(Str(Profile(doc, 0), "colour"), "red");
}

TEST_F(KeepOnSaveTest, APasswordThatCannotBeReadIsKeptUntilANewOneIsTyped) {
    // Valid Base64 of one block that does not decrypt under the key in force
    // (another site's key, a damaged record).
    const std::string unreadable = Base64Encode(std::string(8, '\x5a'));
    // Precondition: this value decrypts to an empty string, which is how an unreadable password
    // shows up to the loader.
    ASSERT_EQ(DecryptStoredPassword(unreadable), "");
    const std::string file = R"({"parameters": [], "connections": [{"title": "Main", "password": ")" +
                             unreadable + R"(", "savePassword": "true"}]})";

    Json doc = LoadChangeSave(file, Touch);
    // Touch changed only host, so the unreadable password must be written back unchanged rather
    // than emptied.
    EXPECT_EQ(Str(Profile(doc, 0), "password"), unreadable);
    // Said once per run, however often the file is read.
    ConnectionStore again;
    // A second load of the same file. Together with the load inside LoadChangeSave, that makes two
    // reads, yet only one message may appear.
    ASSERT_TRUE(files.Load(&again));
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be read"), std::string::npos);
    // The message has to name the affected profile, Main.
    EXPECT_NE(messages[0].find("Main"), std::string::npos);

    // Feeds the saved text back in and sets a new password. The newly typed value must replace the
    // kept unreadable one and decrypt correctly.
    doc = LoadChangeSave(orvo::test::ReadFile(UserFile()),
                         [](ConnectionStore& store) { store.SetConnectionValue("Main", "password", "typed"); });
    EXPECT_EQ(DecryptStoredPassword(Str(Profile(doc, 0), "password")), "typed");
}

TEST_F(KeepOnSaveTest, ALinkedFileIsWrittenThroughToItsTarget) {
    // The real file lives in a separate temp folder, and the user file path is made a link to it.
    const std::string real = orvo::test::MakeTempFolder("elsewhere") + "/connections.json";
    orvo::test::WriteFile(real, R"({"parameters": [], "connections": [{"title": "Main", "host": "h"}]})");
    DataFolder();
    ASSERT_EQ(symlink(real.c_str(), UserFile().c_str()), 0);

    ConnectionStore store;
    ASSERT_TRUE(files.Load(&store));
    Touch(store);
    ASSERT_TRUE(files.Save(&store));

    // readlink does not add a terminating NUL. Zero-filling the buffer and passing one byte less
    // than its size keeps the result terminated.
    char target[4096] = {};
    // readlink succeeds only while the user file is still a link. If the save had replaced the
    // link with a regular file, it would return -1.
    ASSERT_GT(readlink(UserFile().c_str(), target, sizeof target - 1), 0) << "the link was replaced";
    EXPECT_EQ(std::string(target), real);
    // The new host must have reached the link's target file.
    EXPECT_NE(orvo::test::ReadFile(real).find("changed-host"), std::string::npos);
}

}  // namespace
