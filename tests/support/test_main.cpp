#include <gtest/gtest.h>

#include "test_env.h"

namespace {

class FreshFolders : public ::testing::Environment {
public:
    void SetUp() override { orvo::test::ResetTestEnvironment(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new FreshFolders);
    return RUN_ALL_TESTS();
}
