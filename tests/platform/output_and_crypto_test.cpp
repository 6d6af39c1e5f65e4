/*
 * Checks four things. Debug output reaches the file named by ORVO_DEBUG_OUTPUT as whole lines,
 * even from several threads. Both the program's private OpenSSL library context and the default
 * one can fetch Blowfish from the legacy provider. SHA-256 gives the standard values when first
 * used from several threads at once. The login and computer names are not empty.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/helpers/crypto.h"
#include "platform/helpers/digest.h"
#include "platform/winapi/debug_output.h"
#include "platform/winapi/identity.h"
#include "support/test_env.h"

namespace {

TEST(DebugOutput, AppendsWholeLinesOrDrops) {
    orvo::test::ResetTestEnvironment();
    const std::string file = orvo::test::TestRoot() + "/debug.txt";
    // Nothing is written while the variable is unset; the file compared below holds no trace of
    // this line.
    orvo::debug::Output("dropped while unset\n");
    setenv("ORVO_DEBUG_OUTPUT", file.c_str(), 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) orvo::debug::Output("0123456789abcdef\n");
        });
    }
    for (std::thread& t : threads) t.join();
    orvo::debug::Output("no line feed");
    std::string expected;
    // 4 threads times 50 lines gives 200 lines, each of which must appear whole and unmixed.
    for (int i = 0; i < 200; ++i) expected += "0123456789abcdef\n";
    // A line given without a line feed gets one added.
    EXPECT_EQ(orvo::test::ReadFile(file), expected + "no line feed\n");
    unsetenv("ORVO_DEBUG_OUTPUT");
}

// Blowfish lives in the legacy provider: without it the cipher cannot even be fetched.
bool EncryptsWithBlowfish(OSSL_LIB_CTX* context) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(context, "BF-CBC", nullptr);
    if (!cipher) return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const unsigned char key[16] = {1, 2, 3};
    const unsigned char iv[8] = {4, 5, 6};
    unsigned char out[32];
    int length = 0;
    int final = 0;
    bool ok = EVP_EncryptInit_ex2(ctx, cipher, key, iv, nullptr) == 1 &&
              EVP_EncryptUpdate(ctx, out, &length, reinterpret_cast<const unsigned char*>("hello"), 5) == 1 &&
              EVP_EncryptFinal_ex(ctx, out + length, &final) == 1 && length + final == 8;
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    return ok;
}

TEST(Crypto, BothContextsCarryTheLegacyCiphers) {
    ASSERT_NE(orvo::crypto::PrivateContext(), nullptr);
    // Repeated calls hand back the same context.
    EXPECT_EQ(orvo::crypto::PrivateContext(), orvo::crypto::PrivateContext());
    EXPECT_TRUE(EncryptsWithBlowfish(orvo::crypto::PrivateContext()));
    // Once the default providers are loaded, the default context, passed as nullptr, must offer
    // Blowfish too.
    ASSERT_TRUE(orvo::crypto::LoadDefaultProviders());
    EXPECT_TRUE(EncryptsWithBlowfish(nullptr));
}

// The digest binds the library's entry points itself, once, whichever
// thread asks first: the standard's values from any thread.
TEST(Crypto, DigestGivesTheStandardValuesFromAnyThread) {
    const struct {
        std::string text;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    std::vector<std::thread> threads;
    for (const auto& c : cases) {
        // Each thread holds a reference into cases, which outlives it because every thread is
        // joined before the test returns.
        threads.emplace_back([&c] {
            std::string hex, error;
            EXPECT_TRUE(orvo::crypto::Sha256Hex(c.text, &hex, &error)) << error;
            EXPECT_EQ(hex, c.hex) << c.text.size();
        });
    }
    for (auto& thread : threads) thread.join();
}

TEST(Identity, NamesTheUserAndTheMachine) {
    EXPECT_FALSE(orvo::identity::LoginName().empty());
    EXPECT_FALSE(orvo::identity::ComputerName().empty());
}

}  // namespace
