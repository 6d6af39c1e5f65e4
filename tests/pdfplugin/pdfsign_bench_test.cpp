// The signing benchmark's own words: its help runs nothing, a folder that
// is not there is said, and its exit status agrees with its verdict.
#include <gtest/gtest.h>

#include <string>

#include "support/test_env.h"

namespace pdfplugin_test {
namespace {

using orvo::test::RunProgram;

const std::string kBench = std::string(ORVO_BIN_DIR) + "/pdfsign_bench";

// The benchmark with its words, standard error joined to its output.
int RunBench(const std::string& words, std::string* out) {
    return RunProgram({"sh", "-c", kBench + " " + words + " 2>&1"}, out);
}

TEST(PdfsignBench, HelpPrintsTheUsageAndRunsNothing) {
    std::string out;
    EXPECT_EQ(RunBench("--help", &out), 0) << out;
    EXPECT_EQ(out.rfind("usage: pdfsign_bench", 0), 0u) << out;
    EXPECT_EQ(out.find("pdfsign_bench: "), std::string::npos) << out;  // no run began
}

TEST(PdfsignBench, MissingFolderIsSaid) {
    const std::string missing = orvo::test::MakeTempFolder("bench") + "/not-there";
    std::string out;
    EXPECT_EQ(RunBench("--folder " + missing, &out), 2) << out;
    EXPECT_NE(out.find("pdfsign_bench: cannot make a work folder in " + missing), std::string::npos) << out;
}

TEST(PdfsignBench, ExitStatusAgreesWithTheVerdict) {
    std::string out;
    const int status = RunBench("--sizes 1 --rounds 1 --folder " + orvo::test::MakeTempFolder("bench"), &out);
    const bool met = out.find("\nevery goal met\n") != std::string::npos;
    const bool missed = out.find("\nsome goal missed\n") != std::string::npos;
    ASSERT_NE(met, missed) << out;
    EXPECT_EQ(status, met ? 0 : 1) << out;
}

}  // namespace
}  // namespace pdfplugin_test
