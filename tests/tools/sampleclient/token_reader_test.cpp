/*
 * Checks the sample client's token reader in three ways. A token saved by LaunchToken must read
 * back with the same entries, and decrypted text must split into entries as the table lists.
 * Tokens are refused when made for another login name, dated outside the allowed window, not
 * ciphertext, or absent. ReadToken is given the time explicitly, so every age case is measured
 * against one fixed now.
 */
#include "token_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

#include "launcher/app/launch_token.h"
#include "platform/shared/cipher.h"
#include "platform/helpers/crypto.h"
#include "platform/winapi/identity.h"
#include "platform/helpers/paths.h"
#include "platform/helpers/text.h"
#include "support/test_env.h"

namespace {

using Entries = std::map<std::string, std::string>;

class SampleClientToken : public ::testing::Test {
protected:
    // Runs once before the suite's tests, so that encryption in WriteToken and decryption in
    // ReadToken have their providers loaded.
    static void SetUpTestSuite() { orvo::crypto::LoadDefaultProviders(); }
    void SetUp() override { orvo::test::ResetTestEnvironment(); }

    // A token file made by hand from the format, not by kelvor's writer.
    static void WriteToken(const std::string& id, const std::string& text) {
        std::string cipher;
        // A failed ASSERT here ends only this helper, not the calling test.
        ASSERT_TRUE(ConfigEncrypt(text, &cipher));
        const std::string path = sampleclient::TokenPath(id);
        // The token's parent folders are made first, because the ofstream below does not create
        // folders.
        orvo::paths::MakeFolders(path.substr(0, path.rfind('/')));
        std::ofstream(path, std::ios::binary) << cipher;
    }
};

TEST_F(SampleClientToken, ReadsWhatKelvorWrites) {
    LaunchToken token;
    token.SetValue("host", "site:4001");
    token.SetValue("pass", "s3cret");
    token.SetValue("empty", "");
    const std::string id = token.Save();
    ASSERT_FALSE(id.empty());
    const sampleclient::TokenRead read = sampleclient::ReadToken(id, std::time(nullptr));
    EXPECT_TRUE(read.valid) << read.error;
    // The comparison includes the "empty" key, so a value of "" must survive the round trip.
    EXPECT_EQ(read.entries, token.GetEntries());
}

TEST_F(SampleClientToken, TextSplitsAsTheFormatSays) {
    const struct {
        const char* what;
        std::string text;
        Entries entries;
    } cases[] = {
        {"empty pieces and a missing value", std::string("a\x1c" "1\x1e\x1e" "b\x1c\x1e"), {{"a", "1"}, {"b", ""}}},
        {"a third field is ignored", std::string("k\x1cv\x1cx\x1e"), {{"k", "v"}}},
        {"no value field", std::string("k\x1e"), {{"k", ""}}},
        {"an empty key is dropped", std::string("\x1cv\x1e"), {}},
        {"a later key wins", std::string("k\x1c" "1\x1ek\x1c" "2\x1e"), {{"k", "2"}}},
        {"no final separator", std::string("k\x1cv"), {{"k", "v"}}},
    };
    // Each case pairs text with the map ParseTokenText must return. \x1e ends an entry and \x1c
    // splits key from value. An empty key and any third field are dropped, and a repeated key
    // keeps its last value.
    for (const auto& c : cases) EXPECT_EQ(sampleclient::ParseTokenText(c.text), c.entries) << c.what;
}

TEST_F(SampleClientToken, RefusesTokensOfOthersStaleOnesAndNonCiphertext) {
    const std::time_t now = std::time(nullptr);
    const std::string me = orvo::identity::LoginName();
    // Builds decrypted token text with only the creator's name and the creation time in seconds.
    auto text = [](const std::string& by, long long created) {
        return "createdby\x1c" + by + "\x1e" "created\x1c" + std::to_string(created) + "\x1e";
    };
    const std::string upper = orvo::text::Upper(me);
    // The cases pin the window: 60 s either side of now is accepted and 61 s is refused. The name
    // matches regardless of letter case, and a token with no time is refused.
    const struct {
        const char* what;
        std::string text;
        bool valid;
    } cases[] = {
        {"fresh, mine", text(me, now), true},
        {"my name in other letter case", text(upper, now), true},
        {"60 s old", text(me, now - 60), true},
        {"60 s ahead", text(me, now + 60), true},
        {"61 s old", text(me, now - 61), false},
        {"61 s ahead", text(me, now + 61), false},
        {"another user", text(me + "x", now), false},
        {"no time", "createdby\x1c" + me + "\x1e", false},
    };
    int number = 1;
    for (const auto& c : cases) {
        // A fresh id per case keeps each case's token file apart from the others.
        const std::string id = std::to_string(number++);
        WriteToken(id, c.text);
        const sampleclient::TokenRead read = sampleclient::ReadToken(id, now);
        EXPECT_EQ(read.valid, c.valid) << c.what << ": " << read.error;
    }
    const std::string plain = sampleclient::TokenPath("99");
    // This file is written without encryption, so decrypting it must fail.
    std::ofstream(plain) << "not ciphertext at all!!";
    EXPECT_FALSE(sampleclient::ReadToken("99", now).valid);
    EXPECT_FALSE(sampleclient::ReadToken("100", now).valid) << "no file";
}

}  // namespace
