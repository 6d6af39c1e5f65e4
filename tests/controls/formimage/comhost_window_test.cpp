// The control in comhost's real window: a page from a loopback web server,
// a marker from text, markers placed by real clicks after choices from the
// popup menu, and a screenshot whose pixels show them where they were put.
#include <gtest/gtest.h>

#include <cstdlib>

#include "controls/formimage/logic/picture_io.h"
#include "support/comhost_script.h"
#include "support/http_server.h"
#include "support/screen_wait.h"
#include "support/test_env.h"

namespace plenvo {
namespace {

const std::string kModule = std::string(ORVO_LIB_DIR) + "/Plenvo.so";

TEST(PlenvoWindowed, PageAndMarkersShowInComhostsWindow) {
    orvo::test::ResetTestEnvironment();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    const std::string folder = orvo::test::MakeTempFolder("window");
    ASSERT_EQ(orvo::test::RunProgram({"convert", "-size", "300x200", "xc:#f0f0f0", folder + "/page.png"}), 0);
    orvo::test::LoopbackHttpServer server;
    server.Route("/page.png", {200, orvo::test::ReadFile(folder + "/page.png"), 100, false});
    const std::string shot = folder + "/shot.png";
    // The control sits at (20, 20) of the window: control pixel (x, y) shows at (x + 20, y + 20).
    orvo::test::ComhostSession comhost;
    comhost.Run({
        "register " + kModule,
        "create OrvoPlenvo.Plenvo",
        "place 20 20 320 240",
        "put PictureFromURL \"" + server.Url("/page.png") + "\"",
        "call SetMarkers \"450,450:-1,-1:4:2:255:True:|\"",
        // The settings are the last record's (a red square); a label
        // for the first click and a circle in outline for the second.
        "menu Label/A",
        "click 5 190 right",
        "click 150 100",
        "menu Shape/Circle",
        "click 290 5 right",
        "menu Fill/Outline",
        "click 150 10 right",
        "click 250 150",
        "get MarkerString",
    });
    EXPECT_TRUE(comhost.Shows(shot, [&]() -> std::string {
        auto image = LoadPictureFile(shot);
        if (!image || image->Width() < 320 || image->Height() < 220) return "no picture of the window";
        auto count = [&image](int left, int top, int right, int bottom, bool (*test)(int r, int g, int b)) {
            int n = 0;
            for (int y = top; y <= bottom; ++y) {
                for (int x = left; x <= right; ++x) {
                    const uint32_t p = image->Pixel(x, y);
                    n += test((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) ? 1 : 0;
                }
            }
            return n;
        };
        auto red = [](int r, int g, int b) { return r > 200 && g < 80 && b < 80; };
        auto white = [](int r, int g, int b) { return r > 230 && g > 230 && b > 230; };
        auto page = [](int r, int g, int b) { return r > 225 && r < 250 && g > 225 && g < 250 && b > 225 && b < 250; };
        auto dark = [](int r, int g, int b) { return r < 90 && g < 90 && b < 90; };
        orvo::test::Mismatches m;
        // The page fills the control's place; the window around it is not the page.
        m.Expect("the page along the top", count(25, 25, 314, 34, page), 290 * 10, 290 * 10);
        m.Expect("no page below the control", count(20, 222, 319, 226, page), 0, 0);
        // SetMarkers' red square of 150 twips (10 pixels) around (50, 50).
        m.Expect("the red square from SetMarkers", count(46, 46, 54, 54, red), 75);
        // The first click: a filled red square with its white label.
        m.Expect("the first click's red square", count(164, 114, 176, 126, red), 60);
        m.Expect("its white label", count(166, 116, 174, 124, white), 3);
        // The second: a red ring of radius 100 twips with a black label inside.
        m.Expect("the second click's red ring", count(262, 162, 278, 178, red), 20);
        m.Expect("no red inside the ring", count(268, 168, 272, 172, red), 0, 4);
        m.Expect("its dark label", count(266, 166, 274, 174, dark), 3);
        // Nothing elsewhere on the page.
        m.Expect("nothing else on the page", count(60, 140, 150, 210, page), 91 * 71, 91 * 71);
        return m.Text();
    }));
    comhost.Send("release");
    const orvo::test::ComhostRun run = comhost.End();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("get MarkerString = BSTR \"450,450:-1,-1:4:2:255:True:|2250,1500:-1,-1:4:2:255:True:A|"
                        "3750,2250:-1,-1:4:1:255:False:A|\""))
        << run.output;
    EXPECT_EQ(run.Count("site menu choice 0"), 0) << run.output;
}

// The ink surface on the site: a real click inks a dot where it was made,
// raises the signature change and reaches the stroke text.
TEST(PlenvoWindowed, ClicksInkTheSignatureSurface) {
    orvo::test::ResetTestEnvironment();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    const std::string folder = orvo::test::MakeTempFolder("ink");
    const std::string shot = folder + "/shot.png";
    orvo::test::ComhostSession comhost;
    comhost.Run({
        "register " + kModule,
        "create OrvoPlenvo.Plenvo",
        "place 20 20 320 240",
        "call SetImage 999",
        "call SetInkSize 200 100",
        "click 60 40",
    });
    EXPECT_TRUE(comhost.Shows(shot, [&]() -> std::string {
        auto image = LoadPictureFile(shot);
        if (!image || image->Width() <= 300 || image->Height() <= 200) return "no picture of the window";
        int dark = 0;
        for (int y = 55; y <= 65; ++y) {
            for (int x = 75; x <= 85; ++x) {
                const uint32_t p = image->Pixel(x, y);
                dark += ((p >> 16) & 0xFF) < 90 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90 ? 1 : 0;
            }
        }
        orvo::test::Mismatches m;
        m.Expect("dark pixels of the dot", dark, 1);
        // The control beside the surface stays white.
        const uint32_t away = image->Pixel(300, 200) & 0xFFFFFF;
        m.Expect("the colour beside the surface (white)", away, 0xFFFFFF, 0xFFFFFF);
        return m.Text();
    }));
    comhost.Run({"call CreateStrokeString", "get StrokeString", "release"});
    const orvo::test::ComhostRun run = comhost.End();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_GE(run.Count("event onsignaturechange"), 1) << run.output;
    EXPECT_FALSE(run.Has("get StrokeString = BSTR \"\"")) << run.output;
}

}  // namespace
}  // namespace plenvo
