/*
 * Sets up the cipher pair and the reference tooling that the foundation tests share. A global
 * gtest environment is registered during static initialization. It loads the crypto providers,
 * resets the test environment, and writes the key and IV as machine-wide registry strings. Only
 * then does it call InitConfigCipherKey, so every test runs with that pair. OpensslBlowfish runs
 * the openssl tool as an independent Blowfish-CBC reference.
 */
#include "foundation_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/shared/cipher.h"
#include "platform/helpers/crypto.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

namespace foundation_test {

const char kTestKey[] = "Foundation-Key16";
const char kTestIv[] = "TestIV08";

std::string Unhex(const std::string& hex) {
    std::string out;
    // Reads two characters at a time as one base-16 byte, so "4142" gives "AB". An odd trailing
    // character is dropped, and a pair that is not hex makes std::stoi throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

bool OpensslBlowfish(const std::string& key, const std::string& iv, const std::vector<std::string>& extra,
                     const std::string& input, std::string* output) {
    // Key and IV are passed as hex through -K and -iv, so openssl uses these bytes as given
    // instead of deriving them from a password.
    std::vector<std::string> argv = {"openssl", "enc",  "-bf-cbc", "-provider", "legacy", "-provider",
                                     "default", "-K",   Hex(key),  "-iv",       Hex(iv)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return orvo::test::RunProgram(argv, output, input) == 0;
}

namespace {

// Fixes the pair before any test runs: the suite can then check ciphertext
// against the openssl tool, and the site setting path is in use throughout.
class TestCipherPair : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(orvo::crypto::LoadDefaultProviders());
        orvo::test::ResetTestEnvironment();
        const std::string key = "Software\\Orvo\\Security";
        ASSERT_TRUE(orvo::reg::SetString(orvo::reg::Hive::LocalMachine, key, "ConfigCipherKey", kTestKey));
        ASSERT_TRUE(orvo::reg::SetString(orvo::reg::Hive::LocalMachine, key, "ConfigCipherIV", kTestIv));
        InitConfigCipherKey();
    }
};

::testing::Environment* const g_pair = ::testing::AddGlobalTestEnvironment(new TestCipherPair);

}  // namespace

}  // namespace foundation_test
