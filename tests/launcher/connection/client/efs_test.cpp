/*
 * Exercises the encryption wrapper in orvo::efs on a fresh temporary file and folder, once for
 * each back end chosen by the test parameter. SetUp selects the back end through ORVO_EFS_NO_XATTR
 * before any call. TearDown clears that variable and ORVO_EFS_FAIL, so no switch carries over into
 * the next case. The cases cover the status query, encrypt and decrypt round trips on a file and a
 * folder, the fail switch, refusal of symbolic links, and a replaced file losing the mark.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/winapi/efs.h"
#include "support/test_env.h"

namespace {

// A parameter of true sets ORVO_EFS_NO_XATTR and selects the sidecar record; false unsets it and
// selects the extended attribute.
class Efs : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The environment is reset first, and the back-end switch is applied after it.
        orvo::test::ResetTestEnvironment();
        // Both back ends: the extended attribute and the sidecar record.
        if (GetParam())
            setenv("ORVO_EFS_NO_XATTR", "1", 1);
        else
            unsetenv("ORVO_EFS_NO_XATTR");
        folder = orvo::test::MakeTempFolder("efs");
        file = folder + "/f.dat";
        orvo::test::WriteFile(file, "x");
    }
    void TearDown() override {
        unsetenv("ORVO_EFS_NO_XATTR");
        unsetenv("ORVO_EFS_FAIL");
    }
    std::string folder, file;
};

TEST_P(Efs, EncryptDecryptAndStatus) {
    orvo::efs::Status status;
    ASSERT_TRUE(orvo::efs::GetStatus(file, &status));
    EXPECT_EQ(status, orvo::efs::Status::Encryptable);

    for (const std::string& path : {file, folder}) {
        EXPECT_TRUE(orvo::efs::Encrypt(path)) << path;
        EXPECT_TRUE(orvo::efs::IsEncrypted(path)) << path;
        EXPECT_TRUE(orvo::efs::Decrypt(path)) << path;
        EXPECT_FALSE(orvo::efs::IsEncrypted(path)) << path;
        EXPECT_TRUE(orvo::efs::Decrypt(path)) << "decrypting a plain entry succeeds";
    }
    // For a path that does not exist, the status query returns false and so does Encrypt.
    EXPECT_FALSE(orvo::efs::GetStatus(folder + "/missing", &status));
    EXPECT_FALSE(orvo::efs::Encrypt(folder + "/missing"));
}

TEST_P(Efs, FailSwitchRefusesEncryptionOnly) {
    ASSERT_TRUE(orvo::efs::Encrypt(file));
    setenv("ORVO_EFS_FAIL", "1", 1);
    std::string other = folder + "/g.dat";
    orvo::test::WriteFile(other, "y");
    // With ORVO_EFS_FAIL set, a new encryption is refused and leaves the file unmarked, while the
    // file encrypted before the switch can still be decrypted.
    EXPECT_FALSE(orvo::efs::Encrypt(other));
    EXPECT_FALSE(orvo::efs::IsEncrypted(other));
    EXPECT_TRUE(orvo::efs::Decrypt(file));
    EXPECT_FALSE(orvo::efs::IsEncrypted(file));
}

TEST_P(Efs, LinksAreNeverFollowed) {
    std::string link = folder + "/link";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    orvo::efs::Status status;
    ASSERT_TRUE(orvo::efs::GetStatus(link, &status));
    // The link itself is reported NotSupported rather than its target's status, and the refused
    // Encrypt leaves the target plain.
    EXPECT_EQ(status, orvo::efs::Status::NotSupported);
    EXPECT_FALSE(orvo::efs::Encrypt(link));
    EXPECT_FALSE(orvo::efs::IsEncrypted(file));
}

TEST_P(Efs, ANewFileInPlaceOfAnEncryptedOneStartsPlain) {
    ASSERT_TRUE(orvo::efs::Encrypt(file));
    // Removing the file and writing a new one under the same name must not carry over the mark, on
    // either back end.
    ASSERT_EQ(unlink(file.c_str()), 0);
    orvo::test::WriteFile(file, "new");
    EXPECT_FALSE(orvo::efs::IsEncrypted(file));
}

// The name generator labels false "Attribute" and true "Sidecar", matching what SetUp selects.
INSTANTIATE_TEST_SUITE_P(Backends, Efs, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sidecar" : "Attribute"; });

}  // namespace
