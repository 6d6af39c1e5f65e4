// The signature area in comhost's real window with real pointer input: a
// pad signature started, inked and accepted through the icons, an ink
// signature dragged on the surface, and one signed by a person in live
// mode (xdotool); screenshots of each state checked by their pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "controls/formimage/logic/picture_io.h"
#include "support/comhost_script.h"
#include "support/screen_wait.h"
#include "support/test_env.h"
#include "support/x_windows.h"

namespace plenvo {
namespace {

const std::string kModule = std::string(ORVO_LIB_DIR) + "/Plenvo.so";
const std::string kPadModule = std::string(ORVO_LIB_DIR) + "/padcontrol.so";

// Pixels of a screenshot that pass `test`, in a rectangle of control
// pixels (the control sits at (20, 20) of comhost's window).
int Count(const Picture& shot, int left, int top, int right, int bottom, const std::function<bool(uint32_t)>& test) {
    int n = 0;
    for (int y = top + 20; y <= bottom + 20; ++y) {
        for (int x = left + 20; x <= right + 20; ++x) n += test(shot.Pixel(x, y)) ? 1 : 0;
    }
    return n;
}

bool Is(uint32_t pixel, uint32_t rgb) { return (pixel & 0xFFFFFF) == rgb; }
bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) < 90 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90; }

Picture Shot(const std::string& path, const std::string& output) {
    auto image = LoadPictureFile(path);
    EXPECT_TRUE(image) << path << "\n" << output;
    return image ? *image : Picture(1, 1);
}

constexpr uint32_t kStartBlue = 0x0000A0;
constexpr uint32_t kAcceptGreen = 0x008C00;
constexpr uint32_t kCancelRed = 0xC80000;

// The controls registered in the same run, or once by an earlier one (a
// registration lasts until it is removed).
class PadSignatureThroughTheIcons : public ::testing::TestWithParam<bool> {};

TEST_P(PadSignatureThroughTheIcons, StartInkAccept) {
    const bool registeredEarlier = GetParam();
    orvo::test::ResetTestEnvironment();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    const std::string folder = orvo::test::MakeTempFolder("padwindow");
    orvo::test::WriteFile(folder + "/pad.txt",
                          "connected = 1\nmodel = 8\nnotify-every = 500\n"
                          "events = 3000 stroke 100,300 600,100 1100,450 1900,200\n");
    setenv("ORVO_PAD_SCRIPT", (folder + "/pad.txt").c_str(), 1);
    setenv("TMP", folder.c_str(), 1);
    std::vector<std::string> registration = {"register " + kModule, "register " + kPadModule};
    if (registeredEarlier) {
        const orvo::test::ComhostRun earlier = orvo::test::RunComhostScript(registration);
        ASSERT_EQ(earlier.status, 0) << earlier.output;
        registration.clear();
    }
    orvo::test::ComhostSession comhost;
    unsetenv("ORVO_PAD_SCRIPT");
    unsetenv("TMP");
    // Screenshots of the window until `wrong` finds nothing amiss in one.
    auto shows = [&](const std::string& name, const std::function<void(const Picture&, orvo::test::Mismatches&)>& wrong) {
        const std::string path = folder + "/" + name;
        return comhost.Shows(path, [&]() -> std::string {
            auto picture = LoadPictureFile(path);
            if (!picture) return "no picture in " + path;
            orvo::test::Mismatches m;
            wrong(*picture, m);
            return m.Text();
        });
    };
    auto blue = [](uint32_t p) { return Is(p, kStartBlue); };
    auto green = [](uint32_t p) { return Is(p, kAcceptGreen); };
    auto red = [](uint32_t p) { return Is(p, kCancelRed); };
    auto grey = [](uint32_t p) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return r == g && g == b && r > 100 && r < 200;
    };
    comhost.Run(registration);
    comhost.Run({
        "create OrvoPlenvo.Plenvo",
        "place 20 20 300 100",
        "call SetImage 999",
        "call SetInkSize 300 100",
        "advance 500",  // the pad's first event shows the start icon
    });
    // Idle: the start icon at the top right, nothing at the accept icon's
    // place, no signing line.
    EXPECT_TRUE(shows("idle.png", [&](const Picture& idle, orvo::test::Mismatches& m) {
        m.Expect("the start icon", Count(idle, 284, 0, 299, 15, blue), 10);
        m.Expect("no accept icon", Count(idle, 266, 0, 281, 15, green), 0, 0);
        m.Expect("nothing dark", Count(idle, 0, 20, 260, 99, Dark), 0, 0);
        m.Expect("no signing line", Count(idle, 4, 74, 295, 76, grey), 0, 0);
    }));
    comhost.Send("click 292 8");
    // Capturing: accept and cancel icons, the pad's dotted signing line.
    EXPECT_TRUE(shows("capture.png", [&](const Picture& capture, orvo::test::Mismatches& m) {
        m.Expect("the accept icon", Count(capture, 266, 0, 281, 15, green), 10);
        m.Expect("the cancel icon", Count(capture, 284, 0, 299, 15, red), 10);
        m.Expect("no start icon", Count(capture, 284, 0, 299, 15, blue), 0, 0);
        m.Expect("the signing line", Count(capture, 4, 74, 295, 76, grey), 50);
    }));
    comhost.Send("advance 2500");  // the pen signs at 3 s; the icons blink back
    // The pen's ink on the pad's surface.
    EXPECT_TRUE(shows("inked.png", [&](const Picture& inked, orvo::test::Mismatches& m) {
        m.Expect("the ink", Count(inked, 10, 10, 290, 80, Dark), 150);
    }));
    comhost.Send("click 274 8");
    // Accepted: the icons are gone and the saved picture shows the ink.
    EXPECT_TRUE(shows("signed.png", [&](const Picture& saved, orvo::test::Mismatches& m) {
        m.Expect("no accept icon", Count(saved, 266, 0, 299, 15, green), 0, 0);
        m.Expect("the saved picture's ink", Count(saved, 0, 0, 299, 99, Dark), 100);
    }));
    comhost.Run({"get StrokeString", "call GetImageQuality", "release"});
    const orvo::test::ComhostRun run = comhost.End();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("call GetImageQuality = BSTR \"100\"")) << run.output;
    EXPECT_EQ(run.Count("event onsignaturechange"), 1) << run.output;
    bool padText = false;
    for (const std::string& line : run.lines) padText |= line.rfind("get StrokeString = BSTR \"Base64Signature:", 0) == 0;
    EXPECT_TRUE(padText) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Registered, PadSignatureThroughTheIcons, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ByAnEarlierRun" : "InThisRun");
                         });

TEST(PlenvoSignatureWindow, InkSignatureFromARealDrag) {
    orvo::test::ResetTestEnvironment();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    const std::string folder = orvo::test::MakeTempFolder("inkwindow");
    const std::string shot = folder + "/ink.png";
    orvo::test::ComhostSession comhost;
    comhost.Run({
        "register " + kModule,
        "create OrvoPlenvo.Plenvo",
        "place 20 20 300 100",
        "call SetImage 999",
        "call SetInkSize 300 100",
        "drag 20,20 60,70 100,30 140,70 180,30 220,60",
    });
    EXPECT_TRUE(comhost.Shows(shot, [&]() -> std::string {
        auto ink = LoadPictureFile(shot);
        if (!ink) return "no picture in " + shot;
        orvo::test::Mismatches m;
        // The stroke passes its turning points and the middle of each leg.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{60, 70}, {80, 50}, {100, 30}, {160, 50}, {220, 60}}) {
            m.Expect("ink at " + std::to_string(x) + "," + std::to_string(y), Count(*ink, x - 2, y - 2, x + 2, y + 2, Dark),
                     1);
        }
        m.Expect("ink beyond the stroke", Count(*ink, 240, 70, 299, 99, Dark), 0, 0);
        return m.Text();
    }));
    comhost.Run({"call CreateStrokeString", "get StrokeString", "release"});
    const orvo::test::ComhostRun run = comhost.End();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_GE(run.Count("event onsignaturechange"), 2) << run.output;
}

std::string Xdo(const std::vector<std::string>& args) {
    bool ok = false;
    std::string out = orvo::test::Xdotool(args, &ok);
    EXPECT_TRUE(ok) << args[0];
    return out;
}

// A person signs on the ink surface by hand while comhost is live: every
// pointer motion of the drag reaches the stroke, which the script reads
// back once live mode ends.
TEST(PlenvoSignatureWindow, PersonSignsInLiveMode) {
    orvo::test::ResetTestEnvironment();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    const std::string folder = orvo::test::MakeTempFolder("live");
    orvo::test::WriteFile(folder + "/script.txt", "register " + kModule +
                                                      "\ncreate OrvoPlenvo.Plenvo\nplace 20 20 300 100\n"
                                                      "call SetImage 999\ncall SetInkSize 300 100\nlive\n"
                                                      "screenshot " + folder + "/live.png\n"
                                                      "call CreateStrokeString\nget StrokeString\nrelease\n");
    // Live mode watches standard input for its end: the script is a file.
    orvo::test::ScriptedProgram comhost({std::string(ORVO_BIN_DIR) + "/comhost", "--window", folder + "/script.txt"});
    ASSERT_GT(comhost.Pid(), 0);
    ASSERT_TRUE(comhost.WaitFor("live")) << comhost.Output();
    const std::string window = orvo::test::FindVisibleWindow(comhost.Pid(), "^comhost$");
    ASSERT_FALSE(window.empty());
    const std::string geometry = Xdo({"getwindowgeometry", "--shell", window});
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d\nY=%d", &x, &y), 2) << geometry;
    auto move = [&](int cx, int cy) {
        Xdo({"mousemove", std::to_string(x + 20 + cx), std::to_string(y + 20 + cy)});
        orvo::test::RunProgram({"/bin/sleep", "0.03"});
    };
    // A zigzag: its corners only exist in the motion between press and release.
    move(20, 50);
    Xdo({"mousedown", "1"});
    for (int i = 1; i <= 12; ++i) move(20 + i * 20, i % 2 ? 20 : 80);
    Xdo({"mouseup", "1"});
    move(290, 95);
    orvo::test::RunProgram({"/bin/sleep", "0.3"});
    comhost.EndInput();
    EXPECT_EQ(comhost.Finish(), 0) << comhost.Output();
    const std::string output = comhost.Output();
    ASSERT_NE(output.find("live ended"), std::string::npos) << output;
    EXPECT_EQ(output.find("get StrokeString = BSTR \"\""), std::string::npos) << output;
    const Picture shot = Shot(folder + "/live.png", output);
    // Every corner of the zigzag is inked, not only the first and last points.
    for (int i = 2; i <= 11; ++i) {
        const int cx = 20 + i * 20, cy = i % 2 ? 20 : 80;
        EXPECT_GE(Count(shot, cx - 3, cy - 3, cx + 3, cy + 3, Dark), 1) << cx << "," << cy;
    }
}

}  // namespace
}  // namespace plenvo
