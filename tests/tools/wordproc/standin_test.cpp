// The stand-in word processor: its scenario lines, and the shape of each
// call it accepts on each generation, asked of the real process created
// through the registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/object_loader.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"
#include "tools/wordproc/scenario.h"
#include "tools/wordproc/word_standin.h"

namespace wordproc {
namespace {

using orvo::com::HResult;
using orvo::com::Variant;

// One line holds several steps split by ';', and the spaces around each step are ignored. The word
// after look is its count; after write, the first word is the name and the rest is the text.
TEST(Scenario, LinesAndSteps) {
    std::vector<Step> steps;
    std::string error;
    ASSERT_TRUE(ParseScenarioLine(" take ; look 2;write A.TMP USER CLOSED WORD; create A.CLS;release;raise-run;die",
                                  &steps, &error));
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[1].kind, Step::Look);
    EXPECT_EQ(steps[1].count, 2);
    EXPECT_EQ(steps[2].name, "A.TMP");
    EXPECT_EQ(steps[2].text, "USER CLOSED WORD");
    EXPECT_EQ(steps[3].name, "A.CLS");
    EXPECT_EQ(steps[6].kind, Step::Die);

    // Each bad line is refused with a message. The causes are a look without a positive number, an
    // argument where take allows none, a create without exactly one name, and an unknown word.
    for (const char* bad : {"look", "look 0", "look x", "take it", "create", "create a b", "fly"}) {
        EXPECT_FALSE(ParseScenarioLine(bad, &steps, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // ScenarioLines drops lines starting with '#', empty and blank lines, and the '\r' of a CRLF
    // ending.
    EXPECT_EQ(ScenarioLines("# a comment\n\ntake\r\n  \nrelease\n"), (std::vector<std::string>{"take", "release"}));
}

TEST(Scenario, GenerationOfVersionText) {
    const std::pair<const char*, int> cases[] = {{"8.0", 8},  {"9.0", 9},   {"10.0", 10}, {"11.0", 11},
                                                 {"16.0", 11}, {"7.0", 0},  {"", 0},      {"x", 0}};
    // Versions 8 to 11 give their own generation, and "16.0" also gives 11. An older version, an
    // empty text or a non-number gives 0.
    for (const auto& [text, generation] : cases) EXPECT_EQ(GenerationOf(text), generation) << text;
}

// A call as the control makes it, or made wrongly.
struct CallCase {
    const char* version;
    bool onDocuments;  // else on the application
    int id;
    unsigned kind;
    std::vector<Variant> args;  // by-reference values are made from these when byRef
    bool byRef;
    HResult expected;
};

// Builds the arguments for the open calls: the first `count` of 16 fixed values, or all 16 padded
// with empty Variants when count is above 16.
std::vector<Variant> OpenValues(size_t count) {
    std::vector<Variant> values = {Variant::BStr("a.rtf"), Variant::I2(0), Variant::I2(0), Variant::I2(0),
                                   Variant::BStr(""),      Variant::BStr(""), Variant::I2(1), Variant::BStr(""),
                                   Variant::BStr(""),      Variant::I2(0), Variant::I2(0), Variant::I2(1),
                                   Variant::I2(0),         Variant::I2(0), Variant::I2(1), Variant::BStr("")};
    values.resize(count);
    return values;
}

TEST(StandIn, EachGenerationTakesItsOwnCallsOnly) {
    orvo::test::ResetTestEnvironment();
    const std::string work = orvo::test::MakeTempFolder("work");
    orvo::test::WriteFile(work + "/a.rtf", "{\\rtf1 }");
    // The program is registered with /RegServer and must exit 0 before any case runs.
    ASSERT_EQ(orvo::test::RunProgram({std::string(ORVO_BIN_DIR) + "/orvo-wordproc", "/RegServer"}), 0);

    using orvo::com::kBadParamCount;
    using orvo::com::kMemberNotFound;
    using orvo::com::kOk;
    using orvo::com::kTypeMismatch;
    constexpr unsigned kCall = orvo::com::kInvokeMethod;
    constexpr unsigned kPut = orvo::com::kInvokePropertyPut;
    // Each generation has its own open call: 8.0 takes id 12 with 10 arguments, 9.0 id 15 with 12,
    // 10.0 id 18 with 15, and 11.0 and 16.0 id 19 with 16. One argument more gives kBadParamCount,
    // another generation's id gives kMemberNotFound, and by-value arguments where references are
    // expected give kTypeMismatch.
    const CallCase cases[] = {
        {"8.0", true, 12, kCall, OpenValues(10), true, kOk},
        {"8.0", true, 12, kCall, OpenValues(12), true, kBadParamCount},
        {"8.0", true, 12, kCall, OpenValues(10), false, kTypeMismatch},  // VARIANTs by value
        {"8.0", true, 19, kCall, OpenValues(16), true, kMemberNotFound},
        {"8.0", false, 358, kCall, {Variant::BStr("OrvoDocumentInit")}, false, kOk},
        {"8.0", false, 445, kCall, {Variant::BStr("OrvoDocumentInit2"), Variant::BStr("")}, false, kMemberNotFound},
        {"9.0", true, 15, kCall, OpenValues(12), true, kOk},
        {"9.0", true, 12, kCall, OpenValues(10), true, kMemberNotFound},
        {"9.0", false, 358, kCall, {Variant::BStr("OrvoDocumentInit")}, false, kMemberNotFound},
        {"9.0", false, 445, kCall, {Variant::BStr("OrvoDocumentInit2")}, false, kBadParamCount},
        {"10.0", true, 18, kCall, OpenValues(15), true, kOk},
        {"10.0", true, 18, kCall, OpenValues(16), true, kBadParamCount},
        {"11.0", true, 19, kCall, OpenValues(16), true, kOk},
        {"16.0", true, 19, kCall, OpenValues(16), true, kOk},
        {"16.0", false, 445, kCall, {Variant::BStr("DisplayMessage"), Variant::I4(1)}, false, kTypeMismatch},
        {"11.0", false, 91, kPut, {Variant::I2(2)}, false, kTypeMismatch},  // WindowState is a long
        {"11.0", false, 91, kPut, {Variant::I4(2)}, false, kOk},
        {"11.0", false, 23, kPut, {Variant::I4(1)}, false, kTypeMismatch},  // Visible is a BOOL
        {"11.0", false, 1105, kCall, {Variant::I2(0), Variant(), Variant()}, true, kOk},
        {"11.0", false, 1105, kCall, {Variant::I4(0), Variant(), Variant()}, true, kTypeMismatch},
    };
    for (const CallCase& c : cases) {
        const std::string label = std::string(c.version) + " id " + std::to_string(c.id);
        // Version is set before each CreateObject, so every case gets a new object under that
        // case's version.
        ASSERT_TRUE(orvo::reg::SetString(orvo::reg::Hive::CurrentUser, kSettingsKey, "Version", c.version));
        std::shared_ptr<orvo::com::DispatchObject> app;
        ASSERT_EQ(orvo::com::CreateObject("Word.Application", &app), kOk) << label;
        std::vector<Variant> none;
        std::vector<Variant> folder = {Variant::BStr(work)};
        Variant result;
        // Every case first makes call 357 on the application with the work folder, and that call
        // must succeed before the call under test is made.
        ASSERT_EQ(app->Invoke(357, kCall, folder, &result, nullptr), kOk) << label;
        std::shared_ptr<orvo::com::DispatchObject> target = app;
        if (c.onDocuments) {
            Variant documents;
            // For calls on documents, the target is the object returned by property 6 of the
            // application.
            ASSERT_EQ(app->Invoke(6, orvo::com::kInvokePropertyGet, none, &documents, nullptr), kOk) << label;
            target = documents.dispatch();
            ASSERT_TRUE(target) << label;
        }
        // held owns the values that ByRef points into. It is not resized afterwards and lives
        // until Invoke returns, so those pointers stay valid.
        std::vector<Variant> held = c.args;
        std::vector<Variant> args;
        for (Variant& value : held) args.push_back(c.byRef ? Variant::ByRef(&value, true) : value);
        orvo::com::ExceptionInfo info;
        // Only the HResult is checked; result and info are passed but not examined.
        EXPECT_EQ(target->Invoke(c.id, c.kind, args, &result, &info), c.expected) << label;
    }
}

}  // namespace
}  // namespace wordproc
