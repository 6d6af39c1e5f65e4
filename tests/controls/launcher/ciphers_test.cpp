/*
 * Checks LanvikCiphers against the openssl command-line tool in both directions. The allowed-apps
 * list uses DES-CBC with a raw key and iv, and the auth token uses AES-256-CBC with a key and iv
 * derived from a passphrase and salt by MD5. Registry settings can replace the built-in secrets.
 * Further cases cover the trace of the list, the limit on encoded length, the notes logged on
 * failure and 64-column Base64. The fixture resets the environment before each case, and the
 * EventLog gathers the notes and traces the ciphers post.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "controls/launcher/lanvik_ciphers.h"
#include "controls/launcher/lanvik_secrets.h"
#include "platform/shared/cipher.h"
#include "lanvik_test_support.h"
#include "platform/helpers/base64.h"
#include "platform/helpers/crypto.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

namespace lanvik {
namespace {

using test::EventLog;
using test::Hex;
using test::OpenSslEnc;

class Ciphers : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        UsePrivateCryptoContext();
    }
    EventLog events;
    // ciphers holds a pointer to events, so events must stay declared first: members initialise in
    // declaration order.
    LanvikCiphers ciphers{&events};
};

TEST_F(Ciphers, AllowedListAgreesWithOpensslBothWays) {
    const std::string list = "c:\\tools\\a.exe;c:\\tools\\b.exe;d:\\a much longer entry\\that needs\\more lines.exe;";
    const std::string page = test::ProviderEncryptAppList(list);
    // The provider's ciphertext is longer than 64 characters yet holds no line breaks, and it
    // still has to decrypt.
    ASSERT_GT(page.size(), 64u) << "one long line, as the page hands it in";
    EXPECT_EQ(ciphers.DecryptAllowedApps(page), list);
    // A successful decryption posts no note.
    EXPECT_TRUE(events.notes.empty());

    // The other way: the control's own DES encryption, read by openssl.
    const std::string encrypted = ciphers.EncryptAllowedApps();
    ASSERT_FALSE(encrypted.empty());
    // -K and -iv in hex make openssl use the key and iv as they are, with no derivation.
    const AppListSecret secret = GetAppListSecret();
    EXPECT_EQ(OpenSslEnc({"-d", "-des-cbc", "-K", Hex(secret.key), "-iv", Hex(secret.iv), "-a"}, encrypted + "\n"),
              "c:\\kelvorx.exe;");
}

TEST_F(Ciphers, AuthTokenKeyIsDerivedAsOpensslDerivesIt) {
    const AuthTokenSecret secret = GetAuthTokenSecret();
    std::string key, iv;
    // -P makes openssl print the salt, key and iv it derives without encrypting anything; the
    // passphrase goes through an environment variable and is removed right after.
    ASSERT_TRUE(LanvikCiphers::DeriveAuthKey(&key, &iv));
    setenv("LANVIK_TEST_PASS", secret.passphrase.c_str(), 1);
    const std::string printed = OpenSslEnc(
        {"-aes-256-cbc", "-md", "md5", "-S", Hex(secret.salt), "-pass", "env:LANVIK_TEST_PASS", "-P"}, "");
    unsetenv("LANVIK_TEST_PASS");
    EXPECT_NE(printed.find("key=" + Hex(key)), std::string::npos) << printed;
    EXPECT_NE(printed.find("iv =" + Hex(iv)), std::string::npos) << printed;
}

TEST_F(Ciphers, AuthTokenAgreesWithOpensslBothWays) {
    // A short password, one longer than a block, and one of exactly 16 bytes, one AES block, so
    // padding adds a whole extra block.
    for (const std::string password : {"pw", "a password of some length", "16 bytes exactly"}) {
        EXPECT_EQ(ciphers.DecryptAuthToken(test::ProviderEncryptAuthToken(password)), password);
        std::string key, iv;
        ASSERT_TRUE(LanvikCiphers::DeriveAuthKey(&key, &iv));
        // -A makes openssl read the control's Base64 as one unbroken line.
        EXPECT_EQ(OpenSslEnc({"-d", "-aes-256-cbc", "-K", Hex(key), "-iv", Hex(iv), "-a", "-A"},
                             ciphers.EncryptAuthToken(password)),
                  password);
    }
    EXPECT_TRUE(events.notes.empty());
}

TEST_F(Ciphers, CiphertextHoldingALineFeedStillDecrypts) {
    // Find a password whose ciphertext has a byte 0x0A; altering those bytes
    // before decryption would lose the password.
    std::string found;
    // Up to 2000 candidates are tried until one's ciphertext contains byte 0x0A; the assertion
    // below fails if none does.
    for (int i = 0; i < 2000 && found.empty(); ++i) {
        const std::string candidate = "password" + std::to_string(i);
        std::string bytes;
        ASSERT_GT(Base64Decode(ciphers.EncryptAuthToken(candidate), &bytes), 0);
        if (bytes.find('\n') != std::string::npos) found = candidate;
    }
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(ciphers.DecryptAuthToken(test::ProviderEncryptAuthToken(found)), found);
}

TEST_F(Ciphers, SettingsReplaceTheBuiltInSecrets) {
    // Key, iv and salt are each eight bytes: DES key and iv size and the salt length openssl -S
    // takes.
    const std::string key = "K3y!Test", iv = "1v-Test!", phrase = "another phrase", salt = "saltsalt";
    const std::string security = "Software\\Orvo\\Security";
    using orvo::reg::Hive;
    ASSERT_TRUE(orvo::reg::SetString(Hive::LocalMachine, security, kAppListKeySetting, key));
    ASSERT_TRUE(orvo::reg::SetString(Hive::LocalMachine, security, kAppListIvSetting, iv));
    ASSERT_TRUE(orvo::reg::SetString(Hive::LocalMachine, security, kAuthPassphraseSetting, phrase));
    ASSERT_TRUE(orvo::reg::SetString(Hive::LocalMachine, security, kAuthSaltSetting, salt));

    // The list is encrypted by openssl under the key and iv from the settings, so decrypting it
    // proves the settings were used.
    const std::string list = OpenSslEnc({"-des-cbc", "-K", Hex(key), "-iv", Hex(iv), "-a", "-A"}, "x:\\y.exe;");
    EXPECT_EQ(ciphers.DecryptAllowedApps(list), "x:\\y.exe;");

    setenv("LANVIK_TEST_PASS", phrase.c_str(), 1);
    const std::string token = OpenSslEnc(
        {"-aes-256-cbc", "-md", "md5", "-S", Hex(salt), "-pass", "env:LANVIK_TEST_PASS", "-a", "-A"}, "pw!");
    unsetenv("LANVIK_TEST_PASS");
    // With the salt given, openssl writes the bare ciphertext, as the page's provider does.
    EXPECT_EQ(ciphers.DecryptAuthToken(token), "pw!");

    // A setting of the wrong length is not a key: the built-in one stays.
    ASSERT_TRUE(orvo::reg::SetString(Hive::LocalMachine, security, kAppListKeySetting, "short"));
    // "short" has five bytes, not the eight a DES key needs.
    EXPECT_NE(GetAppListSecret().key, "short");
}

TEST_F(Ciphers, AllowedListTraceIsTheCiphertextUpToItsFirstZeroByte) {
    // Find a key under which the ciphertext of the traced text holds a zero
    // byte before its end; the trace stops there.
    const std::string security = "Software\\Orvo\\Security";
    using orvo::reg::Hive;
    const std::string iv = "1v-Test!";
    ASSERT_TRUE(orvo::reg::SetString(Hive::LocalMachine, security, kAppListIvSetting, iv));
    std::string cipher;
    // "K%07d" gives eight characters plus the terminator, hence key[9]. A zero byte that is
    // neither first nor last leaves a trace that is cut short but not empty.
    for (int n = 0; n < 5000; ++n) {
        char key[9];
        std::snprintf(key, sizeof key, "K%07d", n);
        std::string candidate;
        ASSERT_EQ(orvo::crypto::RunCipher(orvo::crypto::PrivateContext(), "DES-CBC", true, key, iv,
                                          "c:\\kelvorx.exe;", &candidate),
                  orvo::crypto::CipherStep::Ok);
        const size_t zero = candidate.find('\0');
        if (zero != std::string::npos && zero > 0 && zero + 1 < candidate.size()) {
            ASSERT_TRUE(orvo::reg::SetString(Hive::LocalMachine, security, kAppListKeySetting, key));
            cipher = candidate;
            break;
        }
    }
    ASSERT_FALSE(cipher.empty());
    // The expected trace is the Base64 of the ciphertext bytes before the first zero.
    EXPECT_EQ(ciphers.EncryptAllowedApps(), orvo::base64::Encode(cipher.substr(0, cipher.find('\0'))));
}

TEST_F(Ciphers, EncodedTextDecodesUpToTheStatedLimit) {
    // 49,140 bytes encrypt to 49,152, whose Base64 is exactly the limit;
    // the line-based reader of the crypto library gave up after about
    // a thousand characters.
    const std::string longest(49140, 'p');
    // 49,140 bytes pad to 3,072 AES blocks of 16, which is 49,152 bytes, and their unbroken Base64
    // has 49,152 / 3 × 4 = 65,536 characters; the assertion requires this to equal
    // kMaxEncodedText.
    const std::string atLimit = ciphers.EncryptAuthToken(longest);
    ASSERT_EQ(atLimit.size(), kMaxEncodedText);
    EXPECT_EQ(ciphers.DecryptAuthToken(atLimit), longest);
    EXPECT_TRUE(events.notes.empty());

    // A 2000-character list goes past the line length the older reader stopped at.
    const std::string list(2000, 'x');
    EXPECT_EQ(ciphers.DecryptAllowedApps(test::ProviderEncryptAppList(list)), list);
    EXPECT_TRUE(events.notes.empty());
}

// label names the case in failure messages, text is the input and note is the single notice
// expected.
struct FailureCase {
    const char* label;
    std::string text;
    const char* note;
};

TEST_F(Ciphers, UndecryptableTextGivesNothingAndTheNotice) {
    // Malformed Base64 and well-formed Base64 that will not decrypt both give note 2; text one
    // character over the limit gives note 1.
    const FailureCase cases[] = {
        {"NotBase64", "!!!! not base64 ****", "Error decrypting 2"},
        {"WrongKey", "AAAAAAAAAAAAAAAAAAAAAA==", "Error decrypting 2"},
        {"TooLong", std::string(kMaxEncodedText + 1, 'A'), "Error decrypting 1"},
    };
    for (const FailureCase& c : cases) {
        for (bool auth : {false, true}) {
            // Cleared so each call is checked against its own single note only.
            events.notes.clear();
            EXPECT_EQ(auth ? ciphers.DecryptAuthToken(c.text) : ciphers.DecryptAllowedApps(c.text), "") << c.label;
            EXPECT_EQ(events.notes, std::vector<std::string>{c.note}) << c.label;
        }
    }
}

TEST_F(Ciphers, Base64BreaksLinesAfterSixtyFourCharacters) {
    // Bytes are i*7 cut to char. Their Base64 has ceil(100/3) × 4 = 136 characters, plus breaks
    // after characters 64 and 128, at indexes 64 and 129, makes 138, with none at the end.
    std::string bytes(100, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    const std::string text = ciphers.Base64Encode(bytes);
    ASSERT_EQ(text.size(), 138u);
    EXPECT_EQ(text[64], '\n');
    EXPECT_EQ(text[129], '\n');
    EXPECT_NE(text.back(), '\n');
    std::string decoded;
    // Decoding accepts the text with a trailing newline and the length passed explicitly, and
    // returns the 100 bytes it decoded.
    EXPECT_EQ(ciphers.Base64Decode(text + "\n", text.size() + 1, &decoded), 100);
    EXPECT_EQ(decoded, bytes);
    ASSERT_FALSE(events.traces.empty());
    EXPECT_EQ(events.traces.front().rfind("base64_encode len=100  ~ 138(before ~ after) = ", 0), 0u);
}

TEST_F(Ciphers, TokenTextEncryptsWithTheProgramWideCipher) {
    std::string cipher;
    // The text holds control bytes 0x1C and 0x1E; ConfigDecrypt must give it back unchanged.
    ASSERT_TRUE(LanvikCiphers::EncryptToken("k\x1Cv\x1E", &cipher));
    EXPECT_EQ(ConfigDecrypt(cipher), "k\x1Cv\x1E");
}

}  // namespace
}  // namespace lanvik
