// The control as a container sees it: comhost registers the shared
// object, creates the control and the registry class by ProgID and drives
// them with a script.
#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/registry.h"
#include "support/comhost_script.h"
#include "support/test_env.h"

namespace plenvo {
namespace {

const std::string kModule = std::string(ORVO_LIB_DIR) + "/Plenvo.so";

class PlenvoComhost : public ::testing::Test {
protected:
    void SetUp() override {
        root = orvo::test::ResetTestEnvironment();
        folder = orvo::test::MakeTempFolder("work");
        setenv("TMP", folder.c_str(), 1);
        setenv("ORVO_MSGBOX_LOG", (folder + "/boxes.txt").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TMP");
        unsetenv("ORVO_MSGBOX_LOG");
    }
    orvo::test::ComhostRun Run(std::vector<std::string> script) {
        script.insert(script.begin(), "register " + kModule);
        orvo::test::ComhostRun run = orvo::test::RunComhostScript(script);
        EXPECT_EQ(run.status, 0) << run.output;
        return run;
    }
    std::string root;
    std::string folder;
};

TEST_F(PlenvoComhost, PageMarkersAndJpegThroughTheContainer) {
    ASSERT_EQ(orvo::test::RunProgram({"convert", "-size", "200x100", "xc:white", folder + "/page.png"}), 0);
    auto run = Run({
        "create OrvoPlenvo.Plenvo",
        "call LoadImageFile \"" + folder + "/page.png\"",
        "call SetMarkers \"300,300:-1,-1:4:2:255:True:|2700,1200:-1,-1:4:1:16711680:True:AZ\"",
        "get MarkerString",
        "get Version",
        "call SaveImageFile \"" + folder + "/out.jpg\"",
        "call SendFileToHost \"1\" \"\" \"h\" \"a\" \"b\"",
        "call RemoveFile \"" + folder + "/page.png\"",
    });
    EXPECT_TRUE(run.Has("create OrvoPlenvo.Plenvo 0x00000000"));
    EXPECT_TRUE(run.Has("get MarkerString = BSTR \"300,300:-1,-1:4:2:255:True:|2700,1200:-1,-1:4:1:16711680:True:AZ|\""));
    EXPECT_TRUE(run.Has("get Version = BSTR \"4.24.1\""));
    EXPECT_TRUE(run.Has("call SendFileToHost = BOOL false"));
    EXPECT_TRUE(run.Has("call RemoveFile = BOOL false"));
    EXPECT_FALSE(orvo::test::FileExists(folder + "/page.png"));
    // Clear, two markers, the end of SetMarkers.
    EXPECT_EQ(run.Count("event onmarkerchange"), 4);
    std::string size;
    ASSERT_EQ(orvo::test::RunProgram({"identify", "-format", "%w %h", folder + "/out.jpg"}, &size), 0);
    EXPECT_EQ(size, "200 100");
    EXPECT_EQ(orvo::test::ReadFile(folder + "/boxes.txt"),
              "Plenvo\tPlenvo Control SendFileToHost Error: Missing argument!\n");
}

TEST_F(PlenvoComhost, ScriptWritesTypedRegistryValues) {
    auto run = Run({
        "create OrvoPlenvo.cRegistry",
        "put ClassKey -2147483647",
        "put SectionKey \"Software\\\\Orvo\\\\Test\"",
        "put ValueKey \"count\"",
        "put ValueType 4",
        "put Value 5",
        "put ValueKey \"path\"",
        "put ValueType 1",
        "put Value \"%TEMP%\\\\a\"",
        "put ValueKey \"missing\"",
        "put Default \"x\"",
        "get Value",
        "get KeyExists",
    });
    EXPECT_TRUE(run.Has("get Value = BSTR \"x\""));
    EXPECT_TRUE(run.Has("get KeyExists = BOOL true"));
    std::string listing;
    ASSERT_EQ(orvo::test::RunProgram({std::string(ORVO_BIN_DIR) + "/orvo-reg", "list", "HKCU", "Software\\Orvo\\Test", "--types"},
                                     &listing),
              0);
    auto count = orvo::reg::GetValue(orvo::reg::Hive::CurrentUser, "Software\\Orvo\\Test", "count");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->type, orvo::reg::ValueType::DWord);
    EXPECT_EQ(count->AsDWord(), 5u);
    auto path = orvo::reg::GetValue(orvo::reg::Hive::CurrentUser, "Software\\Orvo\\Test", "path");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->type, orvo::reg::ValueType::ExpandString);
    EXPECT_NE(listing.find("REG_EXPAND_SZ"), std::string::npos) << listing;
    EXPECT_NE(listing.find("REG_DWORD"), std::string::npos) << listing;
}

}  // namespace
}  // namespace plenvo
