/*
 * Gives each profile test a fresh environment. SetUp loads the crypto providers once per process,
 * resets the test folders and sends message boxes to a log file named by ORVO_MSGBOX_LOG. Messages
 * reads that file back line by line, so a test sees every box shown since its own SetUp. The other
 * helpers give the per-user data folder (created on demand), the user's JSON connection file,
 * fixture paths under the source tree and a file's permission bits.
 */
#include "profiles_support.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "launcher/app/connection_files.h"
#include "launcher/app/launch_token.h"
#include "platform/helpers/crypto.h"
#include "platform/helpers/paths.h"
#include "support/test_env.h"

namespace profiles_test {

void ProfilesTest::SetUp() {
    // The static result loads the providers once per process. Every later SetUp only checks the
    // stored result.
    static const bool providers = orvo::crypto::LoadDefaultProviders();
    ASSERT_TRUE(providers);
    const std::string root = orvo::test::ResetTestEnvironment();
    messageLog_ = root + "/messages.log";
    setenv("ORVO_MSGBOX_LOG", messageLog_.c_str(), 1);
    SetFipsModeQuery(nullptr);
}

std::vector<std::string> ProfilesTest::Messages() const {
    std::vector<std::string> lines;
    std::istringstream in(orvo::test::ReadFile(messageLog_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string ProfilesTest::DataFolder() const {
    const std::string folder = GetDataFolder();
    orvo::paths::MakeFolders(folder, 0700);
    return folder;
}

std::string ProfilesTest::UserFile() const { return GetConnectionFilePath(false); }

std::string FixturePath(const std::string& name) {
    return std::string(ORVO_SOURCE_DIR) + "/tests/launcher/app/profiles/fixtures/" + name;
}

std::string ReadFixture(const std::string& name) {
    const std::string path = FixturePath(name);
    EXPECT_TRUE(orvo::test::FileExists(path)) << path;
    return orvo::test::ReadFile(path);
}

int ModeOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, so a mode can be
    // compared directly with 0600.
    return static_cast<int>(st.st_mode & 07777);
}

}  // namespace profiles_test
