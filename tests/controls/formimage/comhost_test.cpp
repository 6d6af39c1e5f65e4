// The control as a container sees it: comhost registers the shared
// object, creates the control and the registry class by ProgID and drives
// them with a script.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/helpers/paths.h"
#include "platform/winapi/registry.h"
#include "support/comhost_script.h"
#include "support/http_server.h"
#include "support/test_env.h"

namespace plenvo {
namespace {

// Run puts this module's registration at the head of every script, so each test's script starts
// after the control is registered.
const std::string kModule = std::string(ORVO_LIB_DIR) + "/Plenvo.so";

// Each test gets a fresh test environment and its own temp folder; SetUp points TMP and
// ORVO_MSGBOX_LOG into that folder, and TearDown unsets both so they do not carry over into later
// tests in the same process.
class PlenvoComhost : public ::testing::Test {
protected:
    void SetUp() override {
        root = orvo::test::ResetTestEnvironment();
        folder = orvo::test::MakeTempFolder("work");
        setenv("TMP", folder.c_str(), 1);
        // Message boxes are logged to boxes.txt instead of shown, and
        // PageMarkersAndJpegThroughTheContainer compares that file's whole text.
        setenv("ORVO_MSGBOX_LOG", (folder + "/boxes.txt").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TMP");
        unsetenv("ORVO_MSGBOX_LOG");
    }
    // The script is taken by value, so prepending the registration leaves the caller's list
    // untouched; a nonzero exit is reported, but the run is still returned so the test can check
    // the output.
    orvo::test::ComhostRun Run(std::vector<std::string> script) {
        script.insert(script.begin(), "register " + kModule);
        orvo::test::ComhostRun run = orvo::test::RunComhostScript(script);
        EXPECT_EQ(run.status, 0) << run.output;
        return run;
    }
    std::string root;
    std::string folder;
};

// The pad stand-in found through the registry by the control's own module:
// a pad on SetImage 999, and a legacy pad text saved as a picture text.
TEST_F(PlenvoComhost, PadThroughTheContainer) {
    orvo::test::WriteFile(folder + "/pad.txt", "connected = 1\nmodel = 8\n");
    setenv("ORVO_PAD_SCRIPT", (folder + "/pad.txt").c_str(), 1);
    setenv("ORVO_PAD_RECORD", (folder + "/pad-record.txt").c_str(), 1);
    // Run has already prepended Plenvo.so, so padcontrol.so is registered second, before the
    // control is created.
    auto run = Run({
        "register " + std::string(ORVO_LIB_DIR) + "/padcontrol.so",
        "create OrvoPlenvo.Plenvo",
        "call SetImage 999",
        "get CurrentImage",
        "get InkInputMode",
        "call SetSignature \"WEXMOORab:5153010100020064006400E803C800\"",
        "call GetImageQuality",
    });
    unsetenv("ORVO_PAD_SCRIPT");
    unsetenv("ORVO_PAD_RECORD");
    EXPECT_TRUE(run.Has("get CurrentImage = I4 998")) << run.output;
    EXPECT_TRUE(run.Has("get InkInputMode = I2 2")) << run.output;
    EXPECT_TRUE(run.Has("call GetImageQuality = BSTR \"100\"")) << run.output;
    EXPECT_EQ(run.Count("event onsignaturechange"), 1) << run.output;
    const std::string record = orvo::test::ReadFile(folder + "/pad-record.txt");
    // The pad text "WEXMOORab:5153…" reaches the pad as put 49 with the part after the colon only,
    // so the prefix is stripped before the pad sees it.
    EXPECT_NE(record.find("pad put 49 BSTR \"5153010100020064006400E803C800\""), std::string::npos) << record;
    EXPECT_NE(record.find("pad call 71 BSTR"), std::string::npos) << record;
}

TEST_F(PlenvoComhost, PageMarkersAndJpegThroughTheContainer) {
    // ImageMagick draws a 200 x 100 white page; the saved JPEG must keep exactly that size.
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
    // The second marker goes in as "…:AZ" and comes back as "…:AZ|", so MarkerString ends every
    // marker with a bar.
    EXPECT_TRUE(run.Has("get MarkerString = BSTR \"300,300:-1,-1:4:2:255:True:|2700,1200:-1,-1:4:1:16711680:True:AZ|\""));
    EXPECT_TRUE(run.Has("get Version = BSTR \"4.24.1\""));
    // The empty second argument makes SendFileToHost fail with the "Missing argument!" box that is
    // checked in boxes.txt below.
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

// The page comes from a loopback web server through the container's data
// path; markers set at once wait for it.
TEST_F(PlenvoComhost, PageFromALoopbackUrl) {
    ASSERT_EQ(orvo::test::RunProgram({"convert", "-size", "120x90", "xc:white", folder + "/page.png"}), 0);
    orvo::test::LoopbackHttpServer server;
    // SetMarkers follows PictureFromURL at once, so the marker can only land on the page if the
    // control waits for the download.
    server.Route("/forms/page.png", {200, orvo::test::ReadFile(folder + "/page.png"), 200, false});
    auto run = Run({
        "create OrvoPlenvo.Plenvo",
        "put PictureFromURL \"" + server.Url("/forms/page.png") + "\"",
        "call SetMarkers \"900,600:-1,-1:4:1:255:True:|\"",
        "get MarkerString",
        "call SaveImageFile \"" + folder + "/out.jpg\"",
        "put PictureFromURL \"" + server.Url("/forms/missing.png") + "\"",
        "call SetMarkers \"90,60:-1,-1:4:1:255:True:|\"",
        "get MarkerString",
    });
    EXPECT_TRUE(run.Has("get MarkerString = BSTR \"900,600:-1,-1:4:1:255:True:|\"")) << run.output;
    // A failed read keeps the page and still ends the wait.
    EXPECT_TRUE(run.Has("get MarkerString = BSTR \"90,60:-1,-1:4:1:255:True:|\"")) << run.output;
    std::string size;
    ASSERT_EQ(orvo::test::RunProgram({"identify", "-format", "%w %h", folder + "/out.jpg"}, &size), 0);
    EXPECT_EQ(size, "120 90");
    std::string pixel;
    // The JPEG's pixel at (60, 40) is read as 0–255 red and green; the loose limits (red above
    // 200, green below 80) allow for JPEG's lossy colors where the red marker was drawn on the
    // white page.
    ASSERT_EQ(orvo::test::RunProgram({"convert", folder + "/out.jpg", "-format", "%[fx:int(255*p{60,40}.r)] "
                                      "%[fx:int(255*p{60,40}.g)]", "info:"}, &pixel), 0);
    int red = 0, green = 0;
    ASSERT_EQ(std::sscanf(pixel.c_str(), "%d %d", &red, &green), 2) << pixel;
    EXPECT_GT(red, 200);
    EXPECT_LT(green, 80);
}

// The control's input boxes reach the container's prompts: the script's
// answer is taken and the prompt log shows the box.
TEST_F(PlenvoComhost, PscpDebugBoxThroughTheContainersPrompts) {
    const std::string log = folder + "/prompts.txt";
    // The "answer" line in the script supplies the reply to the control's input box, and
    // ORVO_PROMPT_LOG records the box as tab-separated fields.
    setenv("ORVO_PROMPT_LOG", log.c_str(), 1);
    auto run = Run({
        "create OrvoPlenvo.Plenvo",
        "put PSCPDebug true",
        "answer \"anything at all\"",
        "call SendFileToHost \"7\" \"22\" \"alpha\" \"a.jpg\" \"b.jpg\"",
    });
    unsetenv("ORVO_PROMPT_LOG");
    EXPECT_TRUE(run.Has("call SendFileToHost = BOOL false")) << run.output;
    EXPECT_NE(orvo::test::ReadFile(log).find("input\tExe String\tPSCP Debug Enabled\tOkCancel\tQuestion\t"),
              std::string::npos)
        << orvo::test::ReadFile(log);
}

TEST_F(PlenvoComhost, ScriptWritesTypedRegistryValues) {
    // ClassKey -2147483647 is HKEY_CURRENT_USER as a signed 32-bit value, and ValueType 4 and 1
    // are REG_DWORD and REG_SZ; the C++ "\\\\" leaves two backslashes in the script text, which
    // comhost unquotes to the single separators used in the checks below.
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
        "put ValueEx -2147483647 \"Software\\\\Orvo\\\\Test\" \"ex\" 4 ref:empty 7",
        "get ValueEx -2147483647 \"Software\\\\Orvo\\\\Test\" \"ex\" 1 ref:\"d\"",
        "get ValueEx -2147483647 \"Software\\\\Orvo\\\\Test\" \"none\" 1 ref:\"d\"",
        "get ValueKey",
    });
    EXPECT_TRUE(run.Has("get Value = BSTR \"x\""));
    EXPECT_TRUE(run.Has("get KeyExists = BOOL true"));
    EXPECT_TRUE(run.Has("put ValueEx 0x00000000")) << run.output;
    // Asked for type 1 with default "d", the DWORD "ex" still comes back as I4 7, so the stored
    // type decides; only the absent "none" yields the default.
    EXPECT_TRUE(run.Has("get ValueEx = I4 7")) << run.output;
    EXPECT_TRUE(run.Has("get ValueEx = BSTR \"d\"")) << run.output;
    // The ValueEx calls leave ValueKey set to the last name they used.
    EXPECT_TRUE(run.Has("get ValueKey = BSTR \"none\"")) << run.output;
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
    // "path" was written with ValueType 1, yet its value holds %TEMP% and it is stored as an
    // expandable string, which orvo-reg's --types listing also shows.
    EXPECT_EQ(path->type, orvo::reg::ValueType::ExpandString);
    EXPECT_NE(listing.find("REG_EXPAND_SZ"), std::string::npos) << listing;
    EXPECT_NE(listing.find("REG_DWORD"), std::string::npos) << listing;
}

}  // namespace
}  // namespace plenvo
