// The edit engine against the stand-in word processor in its own process,
// created through the registry as "Word.Application": each case runs a
// container script through comhost and compares what the control reported
// and what the word processor was asked, call by call, with the files under
// scenarios/ (the work folder written as $WORK, the module as $MODULE).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/winapi/registry.h"
#include "support/comhost_script.h"
#include "support/test_env.h"

namespace nimbrex {
namespace {

using orvo::reg::Hive;

const std::string kScenarios = std::string(ORVO_SOURCE_DIR) + "/tests/controls/signing/scenarios/";
const std::string kModule = std::string(ORVO_LIB_DIR) + "/Nimbrex.so";
const std::string kStandIn = std::string(ORVO_BIN_DIR) + "/orvo-wordproc";
const char kSettingsKey[] = "Software\\Orvo\\WordProcessor";

struct Case {
    const char* name;      // NAME.transcript and NAME.journal
    const char* script;    // SCRIPT.script and SCRIPT.word
    const char* version;   // the stand-in's version text
    std::vector<const char*> files;  // documents in the work folder
    const char* listing;   // the work folder afterwards
    bool registered = true;
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Compares with the expected file; ORVO_WRITE_TRANSCRIPTS=1 writes the file
// instead (to be read and committed) and still fails the case.
void ExpectFile(const std::string& actual, const std::string& file) {
    if (const char* write = std::getenv("ORVO_WRITE_TRANSCRIPTS"); write && std::string(write) == "1") {
        orvo::test::WriteFile(kScenarios + file, actual);
        ADD_FAILURE() << "wrote " << file;
        return;
    }
    ASSERT_TRUE(orvo::test::FileExists(kScenarios + file)) << file;
    const std::vector<std::string> expected = Lines(orvo::test::ReadFile(kScenarios + file));
    const std::vector<std::string> got = Lines(actual);
    for (size_t i = 0; i < std::max(expected.size(), got.size()); ++i) {
        ASSERT_EQ(i < got.size() ? got[i] : "<end>", i < expected.size() ? expected[i] : "<end>")
            << file << " line " << i + 1 << "\n" << actual;
    }
}

class WordScenario : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        work = orvo::test::MakeTempFolder("work");
        logs = orvo::test::MakeTempFolder("logs");
    }

    std::string work, logs;
};

TEST_P(WordScenario, ReportsAndCallsAsRecorded) {
    const Case& c = GetParam();
    const std::string journal = logs + "/journal.txt";
    ASSERT_EQ(orvo::test::RunProgram({kStandIn, "/RegServer"}), 0);
    if (!c.registered) {
        ASSERT_EQ(orvo::test::RunProgram({kStandIn, "/UnregServer"}), 0);
    }
    ASSERT_TRUE(orvo::reg::SetString(Hive::CurrentUser, kSettingsKey, "Version", c.version));
    ASSERT_TRUE(orvo::reg::SetString(Hive::CurrentUser, kSettingsKey, "Scenario", kScenarios + c.script + ".word"));
    ASSERT_TRUE(orvo::reg::SetString(Hive::CurrentUser, kSettingsKey, "Journal", journal));
    for (const char* file : c.files) orvo::test::WriteFile(work + "/" + file, "{\\rtf1 }");

    std::vector<std::string> script;
    for (const std::string& line : Lines(orvo::test::ReadFile(kScenarios + c.script + ".script"))) {
        script.push_back(Replace(Replace(Replace(line, "$MODULE", kModule), "$WORK", work), "$JOURNAL", journal));
    }
    const orvo::test::ComhostRun run = orvo::test::RunComhostScript(script);
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectFile(Replace(Replace(run.output, work, "$WORK"), kModule, "$MODULE"), std::string(c.name) + ".transcript");
    const std::string calls = orvo::test::FileExists(journal) ? orvo::test::ReadFile(journal) : "";
    ExpectFile(Replace(calls, work, "$WORK"), std::string(c.name) + ".journal");

    std::string listing;
    orvo::test::RunProgram({"ls", "-A", work}, &listing);
    EXPECT_EQ(listing, c.listing) << "no side file stays behind";
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"mixed_list", "mixed_list", "11.0", {"a.rtf", "v.rtf", "n.rtf"}, "a.rtf\nn.rtf\nv.rtf\n"},
    {"wait_125", "wait_125", "11.0", {"a.rtf"}, "a.rtf\n"},
    {"closed_word", "closed_word", "11.0", {"a.rtf", "b.rtf"}, "a.rtf\nb.rtf\n"},
    // An edit that an automation error ends keeps the results file it
    // wrote; the next edit of that document truncates it.
    {"raise_on_run", "raise_on_run", "9.0", {"a.rtf", "b.rtf", "c.rtf"}, "A.TMP\nB.TMP\na.rtf\nb.rtf\nc.rtf\n"},
    {"run_box_8", "run_box", "8.0", {"a.rtf"}, "a.rtf\n"},
    {"run_box_11", "run_box", "11.0", {"a.rtf"}, "a.rtf\n"},
    {"dies", "dies", "11.0", {"a.rtf", "b.rtf"}, "a.rtf\nb.rtf\n"},
    {"close_marker", "close_marker", "11.0", {"a.rtf"}, "a.rtf\n"},
    // The traces with Debug set; DoneList only from the FIREDONELIST item.
    {"debug_texts", "debug_texts", "11.0", {"a.rtf"}, "a.rtf\n"},
    // The generations: ids and argument counts of Documents.Open and Run,
    // the message through the word processor, the toolbar template.
    {"generation_8", "edit_one", "8.0", {"a.rtf", "orvotoolbar.dot"}, "a.rtf\norvotoolbar.dot\n"},
    {"generation_9", "edit_one", "9.0", {"a.rtf", "orvotoolbar.dot"}, "a.rtf\norvotoolbar.dot\n"},
    {"generation_10", "edit_one", "10.0", {"a.rtf", "orvotoolbar.dot"}, "a.rtf\norvotoolbar.dot\n"},
    {"generation_11", "edit_one", "11.0", {"a.rtf", "orvotoolbar.dot"}, "a.rtf\norvotoolbar.dot\n"},
    {"generation_16", "edit_one", "16.0", {"a.rtf", "orvotoolbar.dot"}, "a.rtf\norvotoolbar.dot\n"},
    {"start_7", "start_only", "7.0", {}, ""},
    {"start_1x", "start_only", "1.5", {}, ""},
    {"start_unregistered", "start_only", "11.0", {}, "", false},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, WordScenario, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nimbrex
