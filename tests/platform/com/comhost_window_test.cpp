// comhost --window: the test control in a real top-level window, real
// clicks, keys, a popup menu and a prompt answered by script, and a
// screenshot whose pixels show the control's drawing.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "support/comhost_script.h"
#include "support/test_env.h"
#include "support/x_windows.h"

namespace {

// Absolute path of the control library that every script below registers; ORVO_LIB_DIR comes from
// the preprocessor.
const std::string kControl = std::string(ORVO_LIB_DIR) + "/orvo-test-control.so";

// One pixel's channels as plain ints in 0..255, so the probe checks can compare them directly.
struct Rgb {
    int r, g, b;
};

// Callers must keep x and y inside the image; ControlDrawing makes sure of this by refusing any
// picture smaller than 330 x 230 before it reads a pixel.
Rgb PixelAt(const wxImage& image, int x, int y) { return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}; }

// What the screenshot shows of the control after the script's input: ""
// when every probe holds, else the probes that do not, with their pixels.
std::string ControlDrawing(const std::string& shot) {
    wxImage image;
    // An unreadable or missing file gives a non-empty reason, which the caller counts as a failed
    // drawing, just as a wrong probe would be.
    if (!image.LoadFile(shot, wxBITMAP_TYPE_PNG)) return "no picture in " + shot;
    // The script places the control at 20,20 with size 300 x 200, so it reaches 320,220. A 330 x
    // 230 picture holds it with a margin and keeps every probe point, up to 277,177, and the
    // caption box inside the image.
    if (image.GetWidth() < 330 || image.GetHeight() < 230) {
        return "a picture of " + std::to_string(image.GetWidth()) + " x " + std::to_string(image.GetHeight());
    }
    // Each probe pairs a point in screenshot coordinates with a colour test. Point 5,5 lies
    // outside the control, which starts at 20,20, so it should show the light container. Point
    // 21,120 is one pixel inside the control's left edge, where the pen frame is drawn.
    struct Probe {
        const char* what;
        int x, y;
        bool (*ok)(Rgb);
    } probes[] = {
        {"the container around the control", 5, 5, [](Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; }},
        {"the red fill chosen from the menu", 170, 70, [](Rgb p) { return p.r > 200 && p.g < 60 && p.b < 60; }},
        {"the mark of the click", 60, 170, [](Rgb p) { return p.r < 60 && p.g < 60 && p.b < 60; }},
        {"the blue disc", 277, 177, [](Rgb p) { return p.r < 60 && p.g < 60 && p.b > 200; }},
        {"the frame drawn with the pen", 21, 120, [](Rgb p) { return p.r < 60 && p.g < 60 && p.b < 60; }},
    };
    // Failures pile up rather than stopping at the first, so one message lists every wrong probe
    // with its pixel, for example "the blue disc is 255,255,255; ".
    std::string wrong;
    for (const Probe& probe : probes) {
        const Rgb p = PixelAt(image, probe.x, probe.y);
        if (!probe.ok(p)) {
            wrong += std::string(probe.what) + " is " + std::to_string(p.r) + "," + std::to_string(p.g) + "," +
                     std::to_string(p.b) + "; ";
        }
    }
    // The answered caption is drawn as dark text at the top left.
    int dark = 0;
    // The caption box spans x 28..69 and y 26..45, which is 42 x 20 = 840 pixels. Ten or fewer
    // dark pixels in it count as no caption drawn.
    for (int y = 26; y < 46; ++y) {
        for (int x = 28; x < 70; ++x) {
            const Rgb p = PixelAt(image, x, y);
            if (p.r < 100 && p.g < 100 && p.b < 100) ++dark;
        }
    }
    if (dark <= 10) wrong += "the caption has " + std::to_string(dark) + " dark pixels; ";
    return wrong;
}

// Feeds one long-lived session a script, checks the live window's pixels while the control is
// still placed, then releases it and checks the event lines in the output.
TEST(ComhostWindow, TheTestControlDrawsTakesInputAndShowsOnTheScreen) {
    orvo::test::ResetTestEnvironment();
    // With no X display there is no window to drive, so the test stops at once with a hint.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    // wxImage needs a PNG handler registered before LoadFile can read the screenshot as
    // wxBITMAP_TYPE_PNG.
    wxImage::AddHandler(new wxPNGHandler);
    const std::string shot = orvo::test::MakeTempFolder("shot") + "/control.png";
    orvo::test::ComhostSession comhost;
    ASSERT_GT(comhost.Pid(), 0);
    // Each menu line comes before the right click whose popup it picks from. The answer comes
    // before the "menu Ask" choice that raises the prompt.
    comhost.Run({
        "register " + kControl,
        "create OrvoTest.WindowedControl.1",
        "place 20 20 300 200",
        "click 40 150",
        "click 60 150 double",
        "key x",
        "key Left shift",
        "menu Colour/Red",
        "click 100 100 right",
        "answer Bob",
        "menu Ask",
        "click 150 100 right",  // far enough from the last press not to make a double click
        "call TakeFocus",
        "get Clicks",
        "get Typed",
    });
    EXPECT_TRUE(comhost.Shows(shot, [&] { return ControlDrawing(shot); }));
    // The control is released only after the screenshot has been checked. End then yields the exit
    // status and the whole output for the checks below.
    comhost.Send("release");
    const orvo::test::ComhostRun run = comhost.End();
    ASSERT_EQ(run.status, 0) << run.output;
    // The Click line carries the first click's own coordinates, 40,150. The two KeyDown lines
    // belong to "key x" and "key Left shift", and only the second has 1 as its last argument, for
    // shift.
    for (const char* line : {
             "event Click I4 40 I4 150",
             "event KeyDown I4 88 I4 0",
             "event KeyDown I4 37 I4 1",
             "site menu 100 100 Colour{Red|Green}|-|Ask",
             "event MenuChosen I4 1",
             "site changed Fill",
             "event Answered BSTR \"Bob\"",
             "site changed Caption",
             "call TakeFocus = BOOL true",
             "get Typed = BSTR \"x\"",
         }) {
        EXPECT_TRUE(run.Has(line)) << line << "\n" << run.output;
    }
    // The double click's first press counts as a click too, as the toolkit reports it.
    EXPECT_TRUE(run.Has("get Clicks = I4 2") || run.Has("get Clicks = I4 3")) << run.output;
}

// Runs the whole script in one process. The second argument true selects windowed mode, as the
// no-display test below shows by expecting status 2.
TEST(ComhostWindow, ThePropertiesVerbShowsTheFrameAndTheScriptPressesItsButtons) {
    orvo::test::ResetTestEnvironment();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    const std::string shot = orvo::test::MakeTempFolder("shot") + "/frame.png";
    // The script opens the frame, takes a picture of it, applies once and cancels. The Caption
    // then reads "applied 1". The last line reopens the frame and leaves it open when the script
    // ends.
    auto run = orvo::test::RunComhostScript(
        {
            "register " + kControl,
            "create OrvoTest.WindowedControl.1",
            "verb Properties",
            "screenshot " + shot,
            "press Apply",
            "press Cancel",
            "get Caption",
            "verb Properties",  // the script ends with the frame open
        },
        true);
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* line : {
             "frame \"Windowed test control Properties\" tabs \"Look\"",
             "frame window \"Windowed test control Properties\"",
             "frame tab \"Look\"",
             "frame text \"Caption\"",
             "frame button \"OK\"",
             "frame button \"Apply\"",
             "press Apply",
             "verb Properties 0x00000000 Cancel",
             "get Caption = BSTR \"applied 1\"",
         }) {
        // Lines are matched by prefix, since frame and button lines carry geometry after their
        // label.
        EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(),
                                [&](const std::string& l) { return l.rfind(line, 0) == 0; }))
            << line << "\n" << run.output;
    }
    // Two Cancels: one pressed by the script, the other closing the frame still open when the
    // script ended.
    EXPECT_EQ(run.Count("verb Properties 0x00000000 Cancel"), 2) << run.output;
    wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    ASSERT_TRUE(image.LoadFile(shot, wxBITMAP_TYPE_PNG)) << run.output;
    // A width over 150 shows the picture holds the frame rather than a near-empty capture.
    EXPECT_GT(image.GetWidth(), 150);

    // Only the frame's buttons reach it while it is open: the rest would
    // change the control under its own verb.
    run = orvo::test::RunComhostScript(
        {"register " + kControl, "create OrvoTest.WindowedControl.1", "verb Properties", "release", "echo never"},
        true);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(run.Has("error line 4: the property frame is open: only press, screenshot and echo")) << run.output;
    EXPECT_TRUE(run.Has("verb Properties 0x00000000 Cancel")) << run.output;
    EXPECT_FALSE(run.Has("never"));
}

// The frame is the person's too: a click on one of its buttons closes it at
// once while the script, on standard input that stays open, sends nothing.
TEST(ComhostWindow, APersonsClickClosesTheFrameWithoutAnotherLineOfTheScript) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    // Each button gets a fresh environment and session, so the OK case cannot leave a frame or
    // state for the Cancel case.
    for (const char* button : {"OK", "Cancel"}) {
        SCOPED_TRACE(button);
        orvo::test::ResetTestEnvironment();
        orvo::test::ComhostSession comhost;
        ASSERT_GT(comhost.Pid(), 0);
        comhost.Run({"register " + kControl, "create OrvoTest.WindowedControl.1", "verb Properties"});
        const std::string label = std::string("frame button \"") + button + "\"";
        // WaitFor returns the whole output line that starts with the label. What follows the label
        // is the button's x, y, width and height inside the frame.
        const std::optional<std::string> placed = comhost.WaitFor(label);
        ASSERT_TRUE(placed) << comhost.Output();
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(std::sscanf(placed->c_str() + label.size(), "%d %d %d %d", &x, &y, &w, &h), 4) << *placed;
        // Finds the frame among this process's visible windows by a title ending in "Properties".
        const std::string frame = orvo::test::FindVisibleWindow(comhost.Pid(), "Properties$");
        ASSERT_FALSE(frame.empty()) << comhost.Output();
        const std::string geometry = orvo::test::Xdotool({"getwindowgeometry", "--shell", frame});
        int left = 0, top = 0;
        // "getwindowgeometry --shell" prints lines such as "X=100" and "Y=50", and parsing starts
        // at the "X=".
        ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d\nY=%d", &left, &top), 2) << geometry;
        // Aims at the button's centre in screen coordinates. For a frame at 100,50 and a button at
        // 10,200 of size 80 x 30, that is 150,265.
        orvo::test::Xdotool({"mousemove", std::to_string(left + x + w / 2), std::to_string(top + y + h / 2)});
        orvo::test::Xdotool({"click", "1"});
        // The frame's result line appears from the click alone, with no further script line sent.
        EXPECT_TRUE(comhost.WaitFor(std::string("verb Properties 0x00000000 ") + button)) << comhost.Output();
        // After the click closes the frame, the next script line is read and run as usual.
        comhost.Run({"echo after"});
        const orvo::test::ComhostRun run = comhost.End();
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.Has("after")) << "the next line is a line of the script again\n" << run.output;
    }
}

TEST(ComhostWindow, WithoutADisplayWindowedModeSaysSo) {
    orvo::test::ResetTestEnvironment();
    // Keeps the current DISPLAY so it can be put back after the run.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    const auto run = orvo::test::RunComhostScript({"echo never"}, true);
    // Restores DISPLAY so tests that run later in this process still find the display.
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    // Status 2 and no "never" line show that windowed mode fails before running any script line.
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(run.Has("never"));
}

}  // namespace
