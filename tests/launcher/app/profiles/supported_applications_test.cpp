// The supported-applications table and its list text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "launcher/app/logger.h"
#include "launcher/app/supported_applications.h"
#include "profiles_support.h"
#include "support/test_env.h"

namespace {

// One row per list text: the titles without hidden rows, all titles, and the default's title.
struct ListCase {
    const char* text;
    const char* shown;    // GetTitlesText(false)
    const char* all;      // GetTitlesText(true)
    const char* preferred;  // GetDefault() title, "" for none
};

TEST(SupportedApplications, ListTexts) {
    // Rows are "title:exe[:default[:hidden]]" separated by ";", and an empty text loads the
    // built-in titles. A row without an executable yields an empty table. An empty row ends
    // reading, so "A:a.exe;;B:b.exe" keeps only A and a leading ";" keeps nothing. Flags match
    // "true" only as written. With no flagged row, the first row becomes the default. Fields after
    // the hidden flag are ignored, and duplicate titles are both listed.
    const ListCase cases[] = {
        {"", "Solvane,Solvane Portal,Solvane UX", "Solvane,Solvane Portal,Solvane UX", "Solvane UX"},
        {"Clinic:clinic.exe", "Clinic", "Clinic", "Clinic"},
        {"Clinic:clinic.exe:true:false;Lab:lab.exe", "Clinic,Lab", "Clinic,Lab", "Clinic"},
        {"A:a.exe:true:false;B:b.exe:false:true", "A", "A,B", "A"},
        {"A:a.exe:false:true;B:b.exe:true", "B", "A,B", "B"},
        {"A:a.exe;;B:b.exe", "A", "A", "A"},
        {"A", "", "", ""},
        {"A:", "", "", ""},
        {"A::true", "", "", ""},
        {";A:a.exe", "", "", ""},
        {"A:a.exe:TRUE", "A", "A", "A"},  // not the default flag, but the only row
        {"A:a.exe:TRUE;B:b.exe", "A,B", "A,B", "A"},
        {"A:a.exe:true:true:extra:fields", "", "A", "A"},
        {"A:a.exe;A:other.exe", "A,A", "A,A", "A"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.text);
        SupportedApplications table;
        table.SetFromText(c.text, false);
        EXPECT_EQ(table.GetTitlesText(false), c.shown);
        EXPECT_EQ(table.GetTitlesText(true), c.all);
        const SupportedApplication* row = table.GetDefault();
        EXPECT_EQ(row ? row->GetTitle() : std::string(), c.preferred);
    }
}

TEST(SupportedApplications, FlagsAndLookups) {
    SupportedApplications table;
    // Find returns the later row for a duplicated title, and titles match case-sensitively.
    // GetDefault picks the flagged row B even though it is hidden.
    table.SetFromText("A:a.exe:TRUE;B:b.exe:true:true;A:second.exe", false);
    ASSERT_NE(table.Find("A"), nullptr);
    EXPECT_FALSE(table.Find("A")->IsDefault());
    EXPECT_EQ(table.Find("A")->GetExecutable(), "second.exe") << "a later row of the same title wins";
    EXPECT_TRUE(table.Find("B")->IsDefault());
    EXPECT_TRUE(table.Find("B")->IsHidden());
    EXPECT_FALSE(table.Contains("a"));
    EXPECT_EQ(table.GetDefault()->GetTitle(), "B");
}

TEST(SupportedApplications, KeepsHostPort) {
    // The executable name must match exactly, so upper-case spellings do not keep the host port.
    const std::pair<const char*, bool> cases[] = {
        {"zi5.exe", true}, {"solvaneux.exe", true}, {"kelvorx.exe", false}, {"ZI5.EXE", false},
        {"SOLVANEUX.EXE", false}};
    for (const auto& [exe, keeps] : cases) {
        EXPECT_EQ(SupportedApplication("T", exe).KeepsHostPort(), keeps) << exe;
    }
}

TEST(SupportedApplications, LockedTable) {
    orvo::test::ResetTestEnvironment();
    const std::string log = orvo::test::TestRoot() + "/run.log";
    Logger::Get().OpenLogFile(log);

    SupportedApplications table;
    // A locking call makes the table locked, after which LoadBuiltIns and Clear leave it
    // unchanged.
    table.SetFromText("Cmd:cmd.exe", true);
    EXPECT_TRUE(table.IsLocked());
    table.LoadBuiltIns();
    table.Clear();
    EXPECT_EQ(table.GetTitlesText(true), "Cmd") << "a locked table is never cleared";

    // A further locking call with text is refused and logged. The empty locking call leaves the
    // table as it is and adds no second warning line.
    table.SetFromText("Token:token.exe", true);
    EXPECT_EQ(table.GetTitlesText(true), "Cmd");
    table.SetFromText("", true);
    table.SetFromText("Host:host.exe", false);
    EXPECT_EQ(table.GetTitlesText(true), "Cmd,Host") << "a non-locking call adds to a locked table";

    Logger::Get().OpenLogFile(orvo::test::TestRoot() + "/other.log");  // closes and flushes the first
    const std::string text = orvo::test::ReadFile(log);
    const std::string warning = SupportedApplications::kLockedWarning;
    ASSERT_NE(text.find(warning), std::string::npos) << text;
    EXPECT_EQ(text.find(warning), text.rfind(warning)) << "one refused call, one line";
}

}  // namespace
