#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/helpers/environment.h"
#include "platform/helpers/paths.h"
#include "support/test_env.h"

namespace {

TEST(ExpandEnvironmentStrings, WindowsRules) {
    orvo::test::ResetTestEnvironment();
    setenv("ORVO_A", "alpha", 1);
    setenv("Orvo_Mixed", "mixed", 1);
    const std::pair<const char*, std::string> cases[] = {
        {"%ORVO_A%\\x", "alpha\\x"},
        {"%orvo_a%%ORVO_A%", "alphaalpha"},
        {"%ORVO_MIXED%", "mixed"},                 // any letter case
        {"%UNSET_NAME%", "%UNSET_NAME%"},          // undefined stays
        {"%UNSET_NAME%ORVO_A%", "%UNSET_NAMEalpha"},  // its closing sign may open the next name
        {"50%", "50%"},
        {"%%", "%%"},
        {"a%ORVO_A", "a%ORVO_A"},
        {"%SystemRoot%\\x", "C:\\Windows\\x"},    // a Windows name this platform does not set
        {"%USERPROFILE%", orvo::paths::ProfileFolder()},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(orvo::env::ExpandEnvironmentStrings(text), expected) << text;
    }
    unsetenv("ORVO_A");
    unsetenv("Orvo_Mixed");
}

}  // namespace
