// The launcher's engine (the login road, its workers, the host link and the
// update) runs without the GUI toolkit: a process that uses it maps none of
// the toolkit's libraries.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "launcher/app/runner_options.h"
#include "launcher/road/road_workers.h"

namespace {

TEST(EngineLink, AProcessUsingTheEngineMapsNoToolkitLibrary) {
    RunnerOptions options;
    RealRoadWorkers workers(0, options);
    EXPECT_TRUE(workers.CheckRequirements());

    std::ifstream maps("/proc/self/maps");
    ASSERT_TRUE(maps.good());
    for (std::string line; std::getline(maps, line);) {
        EXPECT_EQ(line.find("libwx_"), std::string::npos) << line;
        EXPECT_EQ(line.find("libgtk"), std::string::npos) << line;
    }
}

}  // namespace
