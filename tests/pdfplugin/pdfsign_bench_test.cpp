// The signing benchmark's own words: its help runs nothing, a folder that
// is not there is said, and a run ends 0 with what it measured and no goal.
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

// pdfhost is a test tool: its figures are information, never a verdict.
TEST(PdfsignBench, RunEndsZeroWithWhatItMeasured) {
    std::string out;
    EXPECT_EQ(RunBench("--sizes 1 --rounds 1 --folder " + orvo::test::MakeTempFolder("bench"), &out), 0) << out;
    for (const char* said : {"PDF of 1.0 MB\n", "  sign      pdfhost  cpu ", "  validate  pdfhost  cpu ",
                             "  sign peak memory "}) {
        EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;
    }
    EXPECT_EQ(out.find("FAILED RUNS"), std::string::npos) << out;
    EXPECT_EQ(out.find("goal"), std::string::npos) << out;
}

}  // namespace
}  // namespace pdfplugin_test
