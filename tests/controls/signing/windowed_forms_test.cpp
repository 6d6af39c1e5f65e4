// The control in comhost's real window: its message boxes are shown to the
// person there; a question the script leaves unanswered is shown by the
// container's presenter in the control's own form (its banner on the
// screen), typed into with real keys, and the answer reaches the page.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/comhost_script.h"
#include "support/screen_wait.h"
#include "support/test_env.h"
#include "support/x_windows.h"

namespace nimbrex {
namespace {

const std::string kModule = std::string(ORVO_LIB_DIR) + "/Nimbrex.so";

// Pixels of the form's banner colour on the screen.
int BannerPixels(const std::string& shot) {
    wxImage image;
    if (!image.LoadFile(shot, wxBITMAP_TYPE_PNG)) return -1;
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            count += image.GetRed(x, y) == 0x1f && image.GetGreen(x, y) == 0x3a && image.GetBlue(x, y) == 0x68;
        }
    }
    return count;
}

TEST(WindowedContainer, ShowsTheControlsOwnFormAndTakesWhatIsTyped) {
    orvo::test::ResetTestEnvironment();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    wxImage::AddHandler(new wxPNGHandler);
    const std::string shot = orvo::test::MakeTempFolder("shot") + "/form.png";
    orvo::test::ComhostSession comhost;
    ASSERT_GT(comhost.Pid(), 0);
    comhost.Run({"register " + kModule, "create NIMBREX.NimbrexCtrl.1"});
    // Construction shows its two message boxes (the install path, then the
    // UBL, both empty here) to the person at the window, who closes each.
    for (int box = 0; box < 2; ++box) {
        ASSERT_TRUE(comhost.WaitFor("msgbox Nimbrex\t")) << comhost.Output();
        const std::string shown = orvo::test::FindVisibleWindow(comhost.Pid(), "^Nimbrex$");
        ASSERT_FALSE(shown.empty()) << comhost.Output();
        orvo::test::Xdotool({"windowfocus", "--sync", shown});
        orvo::test::Xdotool({"key", "Return"});
        ASSERT_TRUE(comhost.WaitFor("msgbox answered ok")) << comhost.Output();
    }
    comhost.Run({"call GetPassphrase"});
    EXPECT_TRUE(orvo::test::SeenWithin([&] {
        if (orvo::test::RunProgram({"import", "-window", "root", shot}) != 0) return std::string("no screenshot");
        const int banner = BannerPixels(shot);
        return banner > 300 * 20 ? std::string() : "the banner has " + std::to_string(banner) + " pixels";
    }));
    // The form has no caption; it is the container's only window without one.
    const std::string form = orvo::test::FindVisibleWindow(comhost.Pid(), "^$");
    ASSERT_FALSE(form.empty()) << comhost.Output();
    orvo::test::Xdotool({"windowfocus", "--sync", form});
    orvo::test::Xdotool({"type", "--delay", "20", "Typed phrase"});
    orvo::test::Xdotool({"key", "Return"});
    comhost.Run({"get Passphrase", "release"});
    const orvo::test::ComhostRun run = comhost.End();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("call GetPassphrase = BOOL true")) << run.output;
    EXPECT_TRUE(run.Has("get Passphrase = BSTR \"VHlwZWQgcGhyYXNl\"")) << run.output;
}

// A run that answers the boxes of the control's creation itself is not held
// up by them: ORVO_MSGBOX_ANSWERS, or the script's answers given first,
// close them with nobody at the window.
TEST(WindowedContainer, TheRunsOwnAnswersCloseTheBoxesOfTheControlsCreation) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    struct Case {
        const char* listed;  // ORVO_MSGBOX_ANSWERS, "" for none
        std::vector<std::string> before;
    } cases[] = {
        {"ok,ok,ok,ok", {}},
        {"", {"answer ok", "answer ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.listed ? c.listed : "answer lines");
        orvo::test::ResetTestEnvironment();
        if (*c.listed) setenv("ORVO_MSGBOX_ANSWERS", c.listed, 1);
        orvo::test::ComhostSession comhost;
        unsetenv("ORVO_MSGBOX_ANSWERS");
        ASSERT_GT(comhost.Pid(), 0);
        std::vector<std::string> script = {"register " + kModule};
        script.insert(script.end(), c.before.begin(), c.before.end());
        script.insert(script.end(), {"create NIMBREX.NimbrexCtrl.1", "echo created"});
        comhost.Run(script);
        EXPECT_TRUE(comhost.WaitFor("created", 20000)) << "a box waits for a person\n" << comhost.Output();
        const orvo::test::ComhostRun run = comhost.End();
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.Count("msgbox answered ok"), 2) << run.output;
    }
}

}  // namespace
}  // namespace nimbrex
