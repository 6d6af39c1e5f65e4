// Shared pieces of the profile tests: fresh folders per test, message boxes
// captured to a file, fixture files, file modes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace profiles_test {

class ProfilesTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Lines "caption<TAB>text" of every message box shown so far.
    std::vector<std::string> Messages() const;
    // The per-user data folder, created.
    std::string DataFolder() const;
    std::string UserFile() const;

private:
    std::string messageLog_;
};

std::string FixturePath(const std::string& name);
std::string ReadFixture(const std::string& name);
// Permission bits, or -1 when the path does not exist.
int ModeOf(const std::string& path);

}  // namespace profiles_test
