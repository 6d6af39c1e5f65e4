/*
 * Test entry point: a global environment gives each run fresh folders, and a death test's child
 * makes its folders inside its parent's root.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_env.h"

namespace {

class FreshFolders : public ::testing::Environment {
public:
    void SetUp() override { orvo::test::ResetTestEnvironment(); }
};

}  // namespace

int main(int argc, char** argv) {
    const char* parentRoot = std::getenv("ORVO_TEST_ROOT");
    // gtest reruns this binary with this flag for a death test; ORVO_TEST_ROOT comes from the
    // parent's setup.
    for (int i = 1; i < argc && parentRoot && *parentRoot; ++i) {
        if (std::string(argv[i]).rfind("--gtest_internal_run_death_test", 0) == 0) {
            orvo::test::MakeFoldersInside(parentRoot);
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new FreshFolders);
    return RUN_ALL_TESTS();
}
