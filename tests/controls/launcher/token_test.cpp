/*
 * Checks lanvik's LaunchToken, which writes the files a runner is started with, against the
 * launcher application's ::LaunchToken reader. The tests cover the entry count and text order, the
 * file and folder modes, how token files are numbered, and the error when the folder cannot be
 * made. Tokens live in the profile's orvo/tmp folder, which Folder() spells out, in files named
 * tkn.N.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "controls/launcher/lanvik_ciphers.h"
#include "controls/launcher/lanvik_token.h"
#include "platform/shared/cipher.h"
#include "launcher/app/launch_token.h"
#include "platform/helpers/paths.h"
#include "support/test_env.h"

namespace lanvik {
namespace {

class Token : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        // Each test starts from a reset environment, so the token folder holds only what the test
        // itself writes.
        UsePrivateCryptoContext();
    }
    std::string Folder() const { return orvo::paths::ProfileFolder() + "/orvo/tmp/"; }
};

TEST_F(Token, NineEntriesInTheTablesOwnOrder) {
    LaunchToken token;
    const std::vector<std::string> keys{"user", "host", "pass", "secure", "uname", "altclient", "program"};
    // Seven keys are set, yet the size is nine: two more entries, created and createdby, are
    // present anyway.
    for (const std::string& key : keys) token.SetValue(key, "v-" + key);
    EXPECT_EQ(token.Size(), 9u);
    // Setting a key again replaces its value without adding an entry.
    token.SetValue("user", "again");
    EXPECT_EQ(token.Size(), 9u);

    std::vector<std::string> order;
    const std::string text = token.ToText();
    size_t start = 0;
    // Each entry ends with the byte 0x1E and its key ends at the byte 0x1C, so the loop collects
    // the keys in the order they are written.
    while (start < text.size()) {
        size_t end = text.find('\x1E', start);
        ASSERT_NE(end, std::string::npos);
        order.push_back(text.substr(start, text.find('\x1C', start) - start));
        start = end + 1;
    }
    std::vector<std::string> setOrder{"created", "createdby"};
    setOrder.insert(setOrder.end(), keys.begin(), keys.end());
    // The same nine keys appear, but not in the order they were set.
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()), std::set<std::string>(setOrder.begin(), setOrder.end()));
    EXPECT_NE(order, setOrder);
    // The second value of user replaced the first in place.
    EXPECT_NE(text.find("user\x1C" "again\x1E"), std::string::npos);
}

TEST_F(Token, KelvorLoadsWhatTheControlWrites) {
    LaunchToken token;
    token.SetValue("user", "ann");
    token.SetValue("pass", "pa ss");
    token.SetValue("altclient", "zi5.exe");
    const std::string id = token.Save();
    // The first save into an empty folder gets id "1".
    ASSERT_EQ(id, "1") << token.ErrorText();
    EXPECT_TRUE(token.IsValid());

    struct stat st {};
    ASSERT_EQ(stat((Folder() + "tkn.1").c_str(), &st), 0);
    // The token file is readable and writable by its owner only, and the folder is closed to
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);

    ::LaunchToken reader;
    ASSERT_TRUE(reader.Load(id)) << reader.GetErrorText();
    EXPECT_EQ(reader.GetValue("user"), "ann");
    EXPECT_EQ(reader.GetValue("pass"), "pa ss");
    EXPECT_EQ(reader.GetValue("altclient"), "zi5.exe");
}

TEST_F(Token, TakesTheFirstFreeNumber) {
    const std::string folder = GetTokenFolder();
    orvo::test::WriteFile(folder + "tkn.1", "x");
    orvo::test::WriteFile(folder + "tkn.2", "x");
    orvo::test::WriteFile(folder + "tkn.4", "x");
    LaunchToken token;
    // The first gap, 3, is taken; the next token then skips the existing 4 and gets 5.
    EXPECT_EQ(token.Save(), "3");
    EXPECT_EQ(token.Id(), "3");
    LaunchToken next;
    EXPECT_EQ(next.Save(), "5");
    EXPECT_EQ(orvo::test::ReadFile(folder + "tkn.1"), "x") << "existing tokens stay as they are";
}

TEST_F(Token, UnusableFolderGivesTheErrorText) {
    // A file where the token folder belongs: nothing can be created in it.
    orvo::paths::MakeFolders(orvo::paths::ProfileFolder() + "/orvo", 0750);
    orvo::test::WriteFile(orvo::paths::ProfileFolder() + "/orvo/tmp", "not a folder");
    LaunchToken token;
    // A failed save returns an empty id, leaves the token invalid, and keeps the message the
    // launch shows in its box.
    EXPECT_EQ(token.Save(), "");
    EXPECT_FALSE(token.IsValid());
    EXPECT_EQ(token.ErrorText(), "Could not create token");
}

}  // namespace
}  // namespace lanvik
