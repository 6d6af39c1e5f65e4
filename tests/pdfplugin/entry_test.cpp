// Loading the plug-in: handshake versions, the table sets of each build,
// the fallback walk, refusals, and what the shared object exports.
#include <gtest/gtest.h>

#include <sstream>

#include "pdfhost_runner.h"
#include "support/test_env.h"

namespace pdfplugin_test {
namespace {

// Each case gives the script lines placed before load, the PlugInMain answer expected, the last
// step reached and whether the plug-in ends up loaded.
struct HandshakeCase {
    const char* name;
    const char* settings;  // script lines before "load"
    const char* mainLine;  // what PlugInMain answers
    const char* lastStep;  // the last step said before loading ends
    bool loaded;
};

class Handshake : public ::testing::TestWithParam<HandshakeCase> {};

TEST_P(Handshake, AnswersAndStopsWhereTheVersionsSay) {
    const HandshakeCase& c = GetParam();
    // The script names the full table file, then the case's settings, then loads the current
    // build.
    const HostRun run = RunHost(std::string("tables ") + TablesPath("full") + "\n" + c.settings + "load " +
                                PluginPath("") + "\n");
    // Status 0 means the host ran the whole script, even when the load itself was refused.
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_TRUE(run.Has(c.mainLine)) << run.Text();
    EXPECT_TRUE(run.Has(c.lastStep)) << run.Text();
    EXPECT_EQ(run.Has("loaded"), c.loaded) << run.Text();
    // Both the loaded and the refused line are checked, so the run must report exactly one
    // outcome.
    EXPECT_EQ(run.Has("not loaded"), !c.loaded) << run.Text();
}

// A newer viewer still gets handshake 0x00020000 and loads; an older one is answered with its own
// 0x00010000 and stops at setup. Disagreeing setup data also stops at setup, and a wrong handshake
// callback version stops before any extension is named.
INSTANTIATE_TEST_SUITE_P(
    Versions, Handshake,
    ::testing::Values(
        HandshakeCase{"newer_viewer", "viewer-version 0x00030000\n", "PlugInMain 1 handshake 0x00020000",
                      "import 1", true},
        HandshakeCase{"same_viewer", "viewer-version 0x00020000\n", "PlugInMain 1 handshake 0x00020000", "import 1",
                      true},
        HandshakeCase{"older_viewer", "viewer-version 0x00010000\n", "PlugInMain 1 handshake 0x00010000", "setup 0",
                      false},
        HandshakeCase{"setup_data_disagrees", "setup-version 0x00010000\n", "PlugInMain 1 handshake 0x00020000",
                      "setup 0", false},
        HandshakeCase{"handshake_callback_wrong", "handshake-version 0x00030000\n",
                      "PlugInMain 1 handshake 0x00020000", "handshake 0 extension none", false}),
    [](const auto& info) { return std::string(info.param.name); });

// build picks the plug-in file, with an empty value for the current one; tables picks the table
// set; the last two are the extension name and handler record size the load must report.
struct BuildCase {
    const char* build;
    const char* tables;
    const char* extension;
    const char* recordSize;
};

class Builds : public ::testing::TestWithParam<BuildCase> {};

TEST_P(Builds, EachBuildLoadsWithItsTablesAndUnloadsClean) {
    const BuildCase& c = GetParam();
    // The script runs counts right after loading and again after init, record and unload.
    const HostRun run = RunHost("tables " + TablesPath(c.tables) + "\nload " + PluginPath(c.build) +
                                "\ncounts\ninit\nrecord\nunload\ncounts\n");
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_TRUE(run.Has(std::string("handshake 1 extension ") + c.extension)) << run.Text();
    EXPECT_TRUE(run.Has("loaded")) << run.Text();
    EXPECT_TRUE(run.Has("init 1")) << run.Text();
    EXPECT_TRUE(run.Has(std::string("register handler size ") + c.recordSize)) << run.Text();
    EXPECT_TRUE(run.Has("unload 1")) << run.Text();
    const auto counts = run.Starting("counts");
    ASSERT_EQ(counts.size(), 2u);
    // Equal counts mean the init, record and unload cycle leaves nothing behind.
    EXPECT_EQ(counts[0], counts[1]);
}

INSTANTIATE_TEST_SUITE_P(
    TableSets, Builds,
    ::testing::Values(BuildCase{"", "full", "VIEW:PenvossPlus", "148"},
                      BuildCase{"2007-06", "2007-06", "VIEW:PenvossPlus", "148"},
                      BuildCase{"2007-04", "2007-04", "VIEW:PenvossPlus", "148"},
                      BuildCase{"2004-11", "2004-11", "WEXMOOR:PenvossPlus", "144"},
                      // Newer viewers take the older builds too.
                      BuildCase{"2007-06", "2007-04", "VIEW:PenvossPlus", "148"},
                      BuildCase{"2004-11", "full", "WEXMOOR:PenvossPlus", "144"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the current build is called
        // "current" and dashes become underscores: build 2007-06 on tables 2007-04 gives
        // 2007_06_on_2007_04.
        std::string name = std::string(*info.param.build ? info.param.build : "current") + "_on_" + info.param.tables;
        for (char& ch : name) {
            if (ch == '-') ch = '_';
        }
        return name;
    });

// base names a table set and changes edits it, with lines as TableFile takes them: "-Cos" removes
// a table and "Cos 8.0 noquery" gives it another version.
struct WalkCase {
    const char* name;
    const char* build;
    const char* base;
    std::vector<std::string> changes;
    std::vector<std::string> said;     // lines that must appear
    std::vector<std::string> unsaid;   // lines that must not
    bool loaded;
};

class TableWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(TableWalk, FindsOrRefusesTables) {
    const WalkCase& c = GetParam();
    // Each case builds a fresh table file from its base and changes.
    const HostRun run = RunHost("tables " + TableFile(c.base, c.changes) + "\nload " + PluginPath(c.build) + "\n");
    ASSERT_EQ(run.status, 0) << run.Text();
    for (const std::string& line : c.said) EXPECT_TRUE(run.Has(line)) << line << "\n" << run.Text();
    for (const std::string& line : c.unsaid) EXPECT_FALSE(run.Has(line)) << line << "\n" << run.Text();
    EXPECT_EQ(run.Has("loaded"), c.loaded) << run.Text();
}

// A missing or too old core table stops loading at "setup 0", while missing forms or signature
// tables stop it later at "import 0". The unsaid lines show where the walk stopped: after Cos is
// missing, PDModel is never found. Forms 1.1 is found as 0x00010001 by the 2004-11 build, while
// the current build asks for 0x00010002 and so refuses it.
INSTANTIATE_TEST_SUITE_P(
    Tables, TableWalk,
    ::testing::Values(
        WalkCase{"silent_table_found_by_the_walk", "", "full", {"PDSysFont 8.0 noquery"},
                 {"query PDSysFont 0xFFFFFFFF", "lookup PDSysFont 0x00050001 found"}, {}, true},
        // The list holds nothing at or above 6.0.
        WalkCase{"silent_table_asked_above_the_list", "", "full", {"Cos 8.0 noquery"},
                 {"query Cos 0xFFFFFFFF", "setup 0"}, {"lookup Cos 0x00050001 found"}, false},
        WalkCase{"silent_core_at_its_own_version", "", "full", {"Core 5.0 noquery"},
                 {"lookup Core 0x00050001 missing", "lookup Core 0x00050000 found"}, {}, true},
        WalkCase{"walk_never_goes_below_the_request", "", "full", {"Win 4.5"},
                 {"lookup Win 0x00050000 missing", "lookup Win 0x00050001 missing", "setup 0"},
                 {"lookup Win 0x00040005 missing", "lookup Win 0x00040005 found"}, false},
        WalkCase{"missing_table_stops_the_setup_there", "", "full", {"-Cos"},
                 {"lookup Cos 0x00060000 missing", "setup 0"}, {"lookup PDModel 0x00060000 found"}, false},
        WalkCase{"support_older_than_6", "", "full", {"AcroSupport 5.0"},
                 {"lookup AcroSupport 0x00060000 missing", "setup 0"}, {"lookup Core 0x00050000 found"}, false},
        WalkCase{"support_6_cannot_give_8", "", "full", {"AcroSupport 6.0"}, {"setup 0"}, {}, false},
        WalkCase{"forms_1_1", "", "full", {"Forms 1.1"}, {"lookup Forms 0x00010002 missing", "import 0"}, {},
                 false},
        WalkCase{"no_forms", "", "full", {"-Forms"}, {"import 0"}, {}, false},
        WalkCase{"no_pubsec", "", "full", {"-PubSecHFT"}, {"import 0"}, {"lookup Forms 0x00010002 found"}, false},
        WalkCase{"no_digsig", "", "full", {"-DigSigHFT"}, {"import 0"}, {"lookup Forms 0x00010002 found"}, false},
        WalkCase{"sweet_pea_missing_for_2007_06", "2007-06", "2007-06", {"-AcroViewSweetPea"},
                 {"lookup AcroViewSweetPea 0x00050000 missing", "setup 0"}, {}, false},
        WalkCase{"metadata_missing_for_2007_04", "2007-04", "2007-04", {"-PDMetadata"}, {"setup 0"}, {}, false},
        WalkCase{"colour_missing_for_2007_04", "2007-04", "2007-04", {"-AcroColorHFT"}, {"setup 0"}, {}, false},
        WalkCase{"old_build_walks_down_to_4_0", "2004-11", "2004-11", {"PDSysFont 4.0 noquery"},
                 {"lookup PDSysFont 0x00040005 missing", "lookup PDSysFont 0x00040000 found"}, {}, true},
        WalkCase{"old_build_forms_1_1", "2004-11", "2004-11", {}, {"lookup Forms 0x00010001 found", "import 1"}, {},
                 true},
        WalkCase{"old_build_without_forms_1_1", "2004-11", "2004-11", {"Forms 1.0"}, {"import 0"}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PluginExports, OnlyTheEntry) {
    // Each build's shared object must export exactly one defined dynamic symbol.
    for (const std::string build : {"", "2007-06", "2007-04", "2004-11"}) {
        std::string out;
        ASSERT_EQ(orvo::test::RunProgram({"nm", "-D", "--defined-only", PluginPath(build)}, &out), 0);
        std::string names;
        std::istringstream lines(out);
        // nm prints the symbol name as the last space-separated word, and joining the names with
        // trailing spaces turns the export list into one string to compare.
        for (std::string line; std::getline(lines, line);) names += line.substr(line.rfind(' ') + 1) + " ";
        EXPECT_EQ(names, "PlugInMain ") << build;
    }
}

TEST(PluginLoad, UnreadableTableFileEndsTheRun) {
    const std::string path = orvo::test::MakeTempFolder("bad") + "/bad.tables";
    // A version that is not a number makes the table file unreadable; the host then exits with
    // status 2 and never loads the plug-in.
    orvo::test::WriteFile(path, "Core six\n");
    const HostRun run = RunHost("tables " + path + "\nload " + PluginPath("") + "\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(run.Has("loaded"));
}

}  // namespace
}  // namespace pdfplugin_test
