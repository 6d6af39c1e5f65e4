// Helper program of the cipher suite: starts without the suite's key pair,
// sets up the site settings its argument names ("none", "test",
// "wrong-length", "not-printable"), makes its first cipher calls from eight
// threads at once and prints "PROBE:" and the hex ciphertext of one text.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "foundation_support.h"
#include "platform/shared/cipher.h"
#include "platform/helpers/crypto.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (!orvo::crypto::LoadDefaultProviders()) return 3;
    orvo::test::ResetTestEnvironment();
    const std::string key = "Software\\Orvo\\Security";
    auto set = [&](const char* name, const std::string& value) {
        return orvo::reg::SetString(orvo::reg::Hive::LocalMachine, key, name, value);
    };
    const std::string mode = argv[1];
    bool ok = true;
    if (mode == "test") {
        ok = set("ConfigCipherKey", foundation_test::kTestKey) && set("ConfigCipherIV", foundation_test::kTestIv);
    } else if (mode == "wrong-length") {
        ok = set("ConfigCipherKey", std::string(foundation_test::kTestKey).substr(1)) &&
             set("ConfigCipherIV", std::string(foundation_test::kTestIv) + "9");
    } else if (mode == "not-printable") {
        ok = set("ConfigCipherKey", std::string(15, 'k') + "\x01") && set("ConfigCipherIV", std::string(7, 'v') + "\x7f");
    } else if (mode != "none") {
        return 2;
    }
    if (!ok) return 4;

    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results) threads.emplace_back([&result] { ConfigEncrypt("probe text", &result); });
    for (auto& t : threads) t.join();
    for (const auto& result : results)
        if (result != results[0]) return 5;
    if (ConfigDecrypt(results[0]) != "probe text") return 6;
    std::printf("PROBE:%s\n", orvo::text::Hex(results[0]).c_str());
    return 0;
}
