/*
 * Tests LaunchToken and the token-folder functions against real files. Tokens are written either
 * through LaunchToken::Save or directly by Put/PutToken, which encrypt entries with the suite's
 * cipher pair. They are read back through Load, through the openssl tool or as raw file bytes. The
 * checks cover number allocation, folder and file modes, the entry text format, the time and user
 * rules Load applies, sweeping, concurrent writers and failed saves. Tests that depend on the
 * current second run inside AtSteadySecond, so the created time and Load's check see the same
 * clock.
 */
#include "launcher/app/launch_token.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation_support.h"
#include "platform/shared/cipher.h"
#include "platform/helpers/text.h"
#include "platform/shared/token_file.h"
#include "support/test_env.h"

using foundation_test::kTestIv;
using foundation_test::kTestKey;
using foundation_test::OpensslBlowfish;

namespace {

using Entries = std::map<std::string, std::string>;

// Builds the plaintext form of a token, in map key order: each entry is key, byte 0x1c, value,
// byte 0x1e. For example, {{"a","1"},{"b",""}} gives "a\x1c1\x1eb\x1c\x1e". The tests compare
// LaunchToken::ToText against this form through openssl.
std::string TokenText(const Entries& entries) {
    std::string text;
    for (const auto& [key, value] : entries) text += key + '\x1c' + value + '\x1e';
    return text;
}

class LaunchTokenTest : public ::testing::Test {
protected:
    // Each test starts from a fresh environment, so an empty token folder makes the first Save
    // take number 1.
    void SetUp() override { orvo::test::ResetTestEnvironment(); }

    std::string Folder() const { return GetTokenFolder(); }
    std::string PathOf(const std::string& name) const { return Folder() + name; }

    // Makes the data folder before the token folder because mkdir is not recursive. Errors for
    // folders that already exist are ignored. The bytes are written as given, bypassing
    // LaunchToken.
    void Put(const std::string& name, const std::string& bytes) {
        mkdir(GetDataFolder().c_str(), 0750);
        mkdir(Folder().c_str(), 0750);
        orvo::test::WriteFile(PathOf(name), bytes);
    }

    // Encrypts with ConfigEncrypt under the pair the global environment installed. A failing
    // ASSERT here only returns from this helper, so the calling test goes on.
    void PutToken(const std::string& name, const Entries& entries) {
        std::string cipher;
        ASSERT_TRUE(ConfigEncrypt(TokenText(entries), &cipher));
        Put(name, cipher);
    }

    // Runs `attempt` with the current time until the clock did not tick
    // during it, so a boundary of 60 seconds is not crossed by accident.
    static void AtSteadySecond(const std::function<void(long long now)>& attempt) {
        // Up to 20 tries. A try whose second changed is rerun, so `attempt` must be safe to repeat
        // (for example by rewriting the same file). If every try straddles a tick, the test fails.
        for (int tries = 0; tries < 20; ++tries) {
            const long long before = std::time(nullptr);
            attempt(before);
            if (std::time(nullptr) == before) return;
        }
        FAIL() << "the clock kept ticking";
    }
};

// Save is expected to take the lowest unused number. With no files it gives 1, with 1 and 3
// present it gives 2, and with 1 to 4 present it gives 5. Existing files keep their contents.
TEST_F(LaunchTokenTest, SaveTakesTheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> present;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, "1"},
        {{"tkn.1", "tkn.3"}, "2"},
        {{"tkn.1", "tkn.2", "tkn.3", "tkn.4"}, "5"},
    };
    for (const Case& c : cases) {
        // Fixture SetUp runs once per test, so each case resets the folder itself.
        orvo::test::ResetTestEnvironment();
        for (const auto& name : c.present) Put(name, "taken");
        LaunchToken token;
        EXPECT_EQ(token.Save(), c.expected);
        EXPECT_TRUE(token.IsValid());
        EXPECT_EQ(token.GetId(), c.expected);
        for (const auto& name : c.present) EXPECT_EQ(orvo::test::ReadFile(PathOf(name)), "taken");
    }
}

TEST_F(LaunchTokenTest, SaveCreatesPrivateFolderAndFile) {
    LaunchToken token;
    ASSERT_EQ(token.Save(), "1");
    struct stat folder {};
    ASSERT_EQ(stat(Folder().c_str(), &folder), 0);
    // Masking with 0777 drops the file-type bits, leaving only the permission bits to compare.
    EXPECT_EQ(folder.st_mode & 0777, 0750u);
    struct stat file {};
    ASSERT_EQ(stat(PathOf("tkn.1").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
}

TEST_F(LaunchTokenTest, DataFolderFollowsUserProfileWhenItIsAFolder) {
    const std::string home = orvo::test::TestRoot() + "/home";
    const std::string profile = orvo::test::MakeTempFolder("profile");
    struct Case {
        std::string userProfile;
        std::string expected;
    };
    // USERPROFILE is expected to be used only when it names an existing folder, with a trailing
    // slash not doubled. A missing or empty value falls back to home + "/orvo/". The token folder
    // is always the data folder plus "tmp/".
    for (const Case& c : std::vector<Case>{{profile, profile + "/orvo/"},
                                           {profile + "/", profile + "/orvo/"},
                                           {profile + "/missing", home + "/orvo/"},
                                           {"", home + "/orvo/"}}) {
        setenv("USERPROFILE", c.userProfile.c_str(), 1);
        EXPECT_EQ(GetDataFolder(), c.expected) << c.userProfile;
        EXPECT_EQ(GetTokenFolder(), c.expected + "tmp/");
    }
}

// The file is exactly the ciphertext of the entries: another reader with the
// same pair gets back what was written, and a token it writes loads here.
TEST_F(LaunchTokenTest, FileIsTheCiphertextOfTheEntries) {
    LaunchToken written;
    // A value with a colon and an empty value check that neither the separators nor the empty case
    // lose data.
    written.SetValue("user", "alice");
    written.SetValue("pass", "pa:ss");
    written.SetValue("empty", "");
    const std::string id = written.Save();
    ASSERT_EQ(id, "1");

    std::string plain;
    // Decrypts the saved file with openssl, not with the code under test, so the on-disk format is
    // checked independently.
    ASSERT_TRUE(OpensslBlowfish(kTestKey, kTestIv, {"-d"}, orvo::test::ReadFile(PathOf("tkn.1")), &plain));
    EXPECT_EQ(plain, written.ToText());
    LaunchToken parsed;
    parsed.Parse(plain);
    EXPECT_EQ(parsed.GetEntries(), written.GetEntries());
    // Save is expected to add createdby (the login name) and created (the current time in
    // seconds); a 2-second slack covers the time between Save and this check.
    EXPECT_EQ(parsed.GetEntries().at("createdby"), GetLoginName());
    const long long created = std::stoll(parsed.GetEntries().at("created"));
    EXPECT_LE(std::llabs(created - static_cast<long long>(std::time(nullptr))), 2);

    // The reverse direction: a token encrypted by openssl must load here. It runs inside
    // AtSteadySecond, so the created value written equals the second Load checks against.
    AtSteadySecond([&](long long now) {
        std::string cipher;
        ASSERT_TRUE(OpensslBlowfish(kTestKey, kTestIv, {},
                                    TokenText({{"created", std::to_string(now)},
                                               {"createdby", GetLoginName()},
                                               {"host", "h:4000"}}),
                                    &cipher));
        Put("tkn.9", cipher);
        LaunchToken read;
        ASSERT_TRUE(read.Load("9")) << read.GetErrorText();
        EXPECT_EQ(read.GetValue("host"), "h:4000");
        EXPECT_TRUE(read.IsValid());
        EXPECT_EQ(read.GetId(), "9");
    });
    EXPECT_TRUE(orvo::test::FileExists(PathOf("tkn.9"))) << "a token that loads is not deleted";
}

TEST_F(LaunchTokenTest, LoadChecksTimeAndUser) {
    const std::string upper = orvo::text::Upper(GetLoginName());
    struct Case {
        const char* name;
        std::function<Entries(long long now)> entries;
        std::string error;  // "" = loads
    };
    const std::string me = GetLoginName();
    // The accepted window is 60 seconds either way, inclusive, and 61 seconds is rejected in both
    // directions. A value past the 32-bit range counts as too old rather than wrapping. Trailing
    // non-digits after the number are ignored, and the user name is compared without regard to
    // letter case. A missing, non-numeric, zero or negative created value reads as a missing
    // timestamp.
    const std::vector<Case> cases = {
        {"now", [&](long long now) { return Entries{{"created", std::to_string(now)}, {"createdby", me}}; }, ""},
        {"60 s ago", [&](long long now) { return Entries{{"created", std::to_string(now - 60)}, {"createdby", me}}; }, ""},
        {"60 s ahead", [&](long long now) { return Entries{{"created", std::to_string(now + 60)}, {"createdby", me}}; }, ""},
        {"61 s ago", [&](long long now) { return Entries{{"created", std::to_string(now - 61)}, {"createdby", me}}; },
         "Token too old."},
        {"61 s ahead", [&](long long now) { return Entries{{"created", std::to_string(now + 61)}, {"createdby", me}}; },
         "Token too old."},
        {"far future, past 32 bits", [&](long long) { return Entries{{"created", "99999999999"}, {"createdby", me}}; },
         "Token too old."},
        {"trailing text ignored",
         [&](long long now) { return Entries{{"created", std::to_string(now) + "xyz"}, {"createdby", me}}; }, ""},
        {"user in other letter case",
         [&](long long now) { return Entries{{"created", std::to_string(now)}, {"createdby", upper}}; }, ""},
        {"other user", [&](long long now) { return Entries{{"created", std::to_string(now)}, {"createdby", me + "x"}}; },
         "Token for wrong user!"},
        {"no user", [&](long long now) { return Entries{{"created", std::to_string(now)}}; }, "Token for wrong user!"},
        {"no created", [&](long long) { return Entries{{"createdby", me}}; }, "Token was missing timestamp"},
        {"created not a number", [&](long long) { return Entries{{"created", "abc"}, {"createdby", me}}; },
         "Token was missing timestamp"},
        {"created 0", [&](long long) { return Entries{{"created", "0"}, {"createdby", me}}; },
         "Token was missing timestamp"},
        {"created negative", [&](long long) { return Entries{{"created", "-5"}, {"createdby", me}}; },
         "Token was missing timestamp"},
        // A wrong user and a stale time: the user is checked first.
        {"other user and stale",
         [&](long long now) { return Entries{{"created", std::to_string(now - 500)}, {"createdby", "nobody-else"}}; },
         "Token for wrong user!"},
    };
    for (const Case& c : cases) {
        AtSteadySecond([&](long long now) {
            // tkn.4 is rewritten on every try, so a retried attempt checks a token made from the
            // retried `now`.
            PutToken("tkn.4", c.entries(now));
            LaunchToken token;
            // A successful Load, IsValid and an empty error text must agree in every case.
            EXPECT_EQ(token.Load("4"), c.error.empty()) << c.name;
            EXPECT_EQ(token.IsValid(), c.error.empty()) << c.name;
            EXPECT_EQ(token.GetErrorText(), c.error) << c.name;
        });
    }
}

TEST_F(LaunchTokenTest, UnreadableContentIsAMissingTimestamp) {
    // Content that does not decrypt is expected to be reported as a missing timestamp rather than
    // as a separate error. The cases are plain text, an empty file, and 16 bytes, which are two
    // whole 8-byte Blowfish blocks.
    for (const std::string& content : {std::string("plain text, not a token"), std::string(""),
                                       std::string(16, '\x55')}) {
        Put("tkn.7", content);
        LaunchToken token;
        EXPECT_FALSE(token.Load("7"));
        EXPECT_EQ(token.GetErrorText(), "Token was missing timestamp");
    }
}

TEST_F(LaunchTokenTest, MissingTokenDeletesNothing) {
    Put("tkn.1", "anything");
    Put("notes.txt", "keep");
    // Ids that must not resolve to a file: an unused number, an empty id, a path that walks out
    // and back to tkn.1, and a trailing slash. Delete after such a failed Load must remove
    // nothing.
    for (const char* id : {"2", "", "../tmp/tkn.1", "1/"}) {
        LaunchToken token;
        EXPECT_FALSE(token.Load(id)) << id;
        EXPECT_EQ(token.GetErrorText(), "Could not locate token") << id;
        token.Delete();
    }
    EXPECT_TRUE(orvo::test::FileExists(PathOf("tkn.1")));
    EXPECT_TRUE(orvo::test::FileExists(PathOf("notes.txt")));
}

TEST_F(LaunchTokenTest, DeleteRemovesOnlyItsOwnFile) {
    LaunchToken token;
    ASSERT_EQ(token.Save(), "1");
    Put("tkn.2", "other");
    token.Delete();
    EXPECT_FALSE(orvo::test::FileExists(PathOf("tkn.1")));
    EXPECT_TRUE(orvo::test::FileExists(PathOf("tkn.2")));
    // DeleteTokenFile removes by id, without a loaded token.
    DeleteTokenFile("2");
    EXPECT_FALSE(orvo::test::FileExists(PathOf("tkn.2")));
}

TEST_F(LaunchTokenTest, ParseSplitsEntries) {
    struct Case {
        std::string text;
        Entries expected;
    };
    // Expected parsing rules: empty records are skipped, and text after a second 0x1c in a record
    // is dropped. An empty key drops the record, and a key with no 0x1c gets an empty value. A
    // last record without 0x1e is still read, and a repeated key keeps its later value.
    const std::vector<Case> cases = {
        {"a\x1c" "1\x1e\x1e" "b\x1c\x1e", {{"a", "1"}, {"b", ""}}},
        {"k\x1cv\x1cx\x1e", {{"k", "v"}}},
        {"", {}},
        {"\x1e\x1e", {}},
        {"\x1cvalue\x1e", {}},
        {"solo", {{"solo", ""}}},
        {"a\x1c" "1", {{"a", "1"}}},
        {"a\x1c" "1\x1e" "a\x1c" "2\x1e", {{"a", "2"}}},
    };
    for (const Case& c : cases) {
        LaunchToken token;
        // The preset entry must vanish, showing that Parse replaces earlier entries instead of
        // merging; Parse is expected to return true even for empty text.
        token.SetValue("stale", "x");
        EXPECT_TRUE(token.Parse(c.text));
        // The text holds control bytes, so failures print it as hex.
        EXPECT_EQ(token.GetEntries(), c.expected) << foundation_test::Hex(c.text);
    }
}

// The sweep should delete exactly the tokens Load would reject (stale, another user's,
// undecryptable). It should keep a fresh token, files not named like tokens, and a directory named
// like one.
TEST_F(LaunchTokenTest, SweepRemovesWhatCannotLoadAndNothingElse) {
    const std::string me = GetLoginName();
    AtSteadySecond([&](long long now) {
        // Reset inside the attempt, so a retry starts from an empty folder instead of leftovers
        // from the previous try.
        orvo::test::ResetTestEnvironment();
        PutToken("tkn.1", {{"created", std::to_string(now - 10)}, {"createdby", me}});
        PutToken("tkn.2", {{"created", std::to_string(now - 120)}, {"createdby", me}});
        PutToken("tkn.3", {{"created", std::to_string(now)}, {"createdby", "someone-else"}});
        Put("tkn.7", "plain text");
        Put("notes.txt", "keep me");
        Put(".hidden", "keep me too");
        mkdir(PathOf("tkn.8").c_str(), 0700);

        SweepTokenFolder();

        EXPECT_TRUE(orvo::test::FileExists(PathOf("tkn.1")));
        EXPECT_FALSE(orvo::test::FileExists(PathOf("tkn.2")));
        EXPECT_FALSE(orvo::test::FileExists(PathOf("tkn.3")));
        EXPECT_FALSE(orvo::test::FileExists(PathOf("tkn.7")));
        EXPECT_EQ(orvo::test::ReadFile(PathOf("notes.txt")), "keep me");
        EXPECT_TRUE(orvo::test::FileExists(PathOf(".hidden")));
        EXPECT_TRUE(orvo::test::FileExists(PathOf("tkn.8")));
    });
    SweepTokenFolder();  // a missing folder is no error
    orvo::test::ResetTestEnvironment();
    SweepTokenFolder();
}

TEST_F(LaunchTokenTest, RacingWritersGetDistinctNumbers) {
    constexpr int kWriters = 8;
    std::vector<std::string> ids(kWriters);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i) {
        // Each thread writes only its own slot of ids, and the results are read only after every
        // join, so no lock is needed.
        threads.emplace_back([&ids, i] {
            LaunchToken token;
            token.SetValue("writer", std::to_string(i));
            ids[i] = token.Save();
        });
    }
    for (auto& t : threads) t.join();

    // Eight distinct ids, each loading back its own writer value, show that no two writers took or
    // overwrote the same number.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), static_cast<size_t>(kWriters));
    for (int i = 0; i < kWriters; ++i) {
        LaunchToken token;
        ASSERT_TRUE(token.Load(ids[i])) << ids[i] << ": " << token.GetErrorText();
        EXPECT_EQ(token.GetValue("writer"), std::to_string(i));
    }
}

// A writer held between writing its bytes and publishing them, as a slow
// disk or a busy machine would hold it.
std::atomic<bool> g_writerHeld{false};
// Sets the flag first, so the test knows a writer has reached the hook. The sleep then holds that
// writer for 300 ms in the window between writing and publishing.
void HoldWriter() {
    g_writerHeld = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

TEST_F(LaunchTokenTest, TheSweepNeverTakesATokenThatIsBeingWritten) {
    // Installed before any writer starts, and cleared after every writer has joined, so later
    // tests save without delay.
    orvo::tokens::SetBeforePublishHook(HoldWriter);
    constexpr int kWriters = 4;
    std::vector<std::string> ids(kWriters);
    std::vector<std::thread> writers;
    g_writerHeld = false;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&ids, i] {
            LaunchToken token;
            token.SetValue("writer", std::to_string(i));
            ids[i] = token.Save();
        });
    }
    while (!g_writerHeld) std::this_thread::yield();
    // Twenty sweeps about 10 ms apart span roughly 200 ms. That is inside the 300 ms hold, so
    // sweeps run while at least one writer is between writing and publishing.
    for (int sweep = 0; sweep < 20; ++sweep) {
        SweepTokenFolder();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto& t : writers) t.join();
    orvo::tokens::SetBeforePublishHook(nullptr);

    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), static_cast<size_t>(kWriters));
    for (int i = 0; i < kWriters; ++i) {
        LaunchToken token;
        ASSERT_TRUE(token.Load(ids[i])) << ids[i] << ": " << token.GetErrorText();
        EXPECT_EQ(token.GetValue("writer"), std::to_string(i));
    }
    std::string listing;
    orvo::test::RunProgram({"ls", "-A", GetTokenFolder()}, &listing);
    // Published names such as "tkn.1" start with "tkn" and contain no ".tkn", so any match in the
    // listing is a leftover temporary file.
    EXPECT_EQ(listing.find(".tkn"), std::string::npos) << "a temporary file was left: " << listing;
}

TEST_F(LaunchTokenTest, FailedSaveReportsAndLeavesNoFile) {
    // The data folder is a file: no token folder can be made.
    orvo::test::WriteFile(GetDataFolder().substr(0, GetDataFolder().size() - 1), "in the way");
    // A file now sits where the data folder should be, so the token folder cannot be made and Save
    // must fail before writing.
    LaunchToken blocked;
    EXPECT_EQ(blocked.Save(), "");
    EXPECT_FALSE(blocked.IsValid());
    EXPECT_EQ(blocked.GetErrorText(), "Could not create token");

    // A write that stops short: the partial file is removed.
    orvo::test::ResetTestEnvironment();
    LaunchToken full;
    // The 200-byte value makes the ciphertext larger than the 16-byte size limit set below, so the
    // write is cut short.
    full.SetValue("pad", std::string(200, 'p'));
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write beyond RLIMIT_FSIZE fails with an error instead of killing the
    // test process.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string id = full.Save();
    // Limit and signal are restored right after Save, before any assertion can end the test early.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(id, "");
    EXPECT_FALSE(full.IsValid());
    EXPECT_EQ(full.GetErrorText(), "Could not write token");
    std::string listing;
    orvo::test::RunProgram({"ls", "-A", GetTokenFolder()}, &listing);
    // An empty listing means that neither the final file nor a temporary file survived the failed
    // write.
    EXPECT_EQ(listing, "") << "nothing of the token is left";
}

}  // namespace
