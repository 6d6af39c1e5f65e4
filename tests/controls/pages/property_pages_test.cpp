// The launcher and signing controls' property frames, opened by the
// "Properties" verb in comhost: answered as a prompt on the recording site,
// and shown in a real window, where the frame's window tree and a
// screenshot of it show the caption, the "General" tab and the page's text.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <sstream>

#include "support/comhost_script.h"
#include "support/screen_wait.h"
#include "support/test_env.h"

namespace {

// name labels the test instances, module is the library registered, progId the class created, and
// caption and text are what the frame must show.
struct PageCase {
    const char* name;
    const char* module;
    const char* progId;
    const char* caption;
    const char* text;
};

// Every test in the suite runs once for each entry here.
const PageCase kControls[] = {
    {"Lanvik", "Lanvik.so", "LANVIK.LanvikCtrl.1", "Lanvik Control Properties",
     "TODO: Place controls to manipulate properties of Lanvik Control on this dialog."},
    {"Nimbrex", "Nimbrex.so", "NIMBREX.NimbrexCtrl.1", "Nimbrex Control Properties",
     "Nimbrex Control has no settings to change here: the page or program that holds it sets them."},
};

class PropertyPages : public ::testing::TestWithParam<PageCase> {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        // The signing control shows message boxes as it starts: record them.
        setenv("ORVO_MSGBOX_LOG", (orvo::test::TestRoot() + "/msgbox.log").c_str(), 1);
    }
    // The box log set in SetUp is removed again so it does not leak into later suites.
    void TearDown() override { unsetenv("ORVO_MSGBOX_LOG"); }

    // Every script begins by registering the module from ORVO_LIB_DIR and creating the control by
    // its ProgID, so its own lines act on a freshly created control.
    std::vector<std::string> Script(std::vector<std::string> lines) const {
        lines.insert(lines.begin(), {"register " + std::string(ORVO_LIB_DIR) + "/" + GetParam().module,
                                     std::string("create ") + GetParam().progId});
        return lines;
    }
    // The frame line names the caption in quotes and a single "General" tab.
    std::string FrameLine() const { return std::string("frame \"") + GetParam().caption + "\" tabs \"General\""; }
};

// "frame KIND "LABEL" X Y W H": the place of the first such line.
bool FindPlaced(const orvo::test::ComhostRun& run, const std::string& start, int* x, int* y, int* w, int* h) {
    // Only the first line that starts with start decides: if its four numbers do not parse the
    // result is false, and later lines are not tried. "frame tabs" does not match a "frame tab
    // \"General\"" line, since the fifth letter differs.
    for (const std::string& line : run.lines) {
        if (line.rfind(start, 0) != 0) continue;
        std::istringstream rest(line.substr(start.size()));
        return static_cast<bool>(rest >> *x >> *y >> *w >> *h);
    }
    return false;
}

int DarkPixels(const wxImage& image, int x, int y, int w, int h) {
    // The rectangle is clipped to the picture, and a pixel counts as dark only when red, green and
    // blue are all below 100.
    int dark = 0;
    for (int py = std::max(0, y); py < std::min(image.GetHeight(), y + h); ++py) {
        for (int px = std::max(0, x); px < std::min(image.GetWidth(), x + w); ++px) {
            if (image.GetRed(px, py) < 100 && image.GetGreen(px, py) < 100 && image.GetBlue(px, py) < 100) ++dark;
        }
    }
    return dark;
}

TEST_P(PropertyPages, OnTheRecordingSiteTheFrameIsAPromptAnsweredByTheScript) {
    const std::string log = orvo::test::TestRoot() + "/prompts.log";
    setenv("ORVO_PROMPT_LOG", log.c_str(), 1);
    // Both answers serve the first frame: Apply leaves it open and asking again, OK closes it. The
    // second verb finds no answer left, so its prompt is logged as <cancel> and the verb reports
    // Cancel.
    const auto run = orvo::test::RunComhostScript(Script({
        "answer Apply",
        "answer OK",
        "verb Properties",
        "verb Properties",  // unanswered
        "modified",
    }));
    unsetenv("ORVO_PROMPT_LOG");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.Count(FrameLine()), 2) << run.output;
    EXPECT_TRUE(run.Has("verb Properties 0x00000000 OK")) << run.output;
    EXPECT_TRUE(run.Has("verb Properties 0x00000000 Cancel")) << run.output;
    // Apply on a page with no settings must still leave the control unmodified.
    EXPECT_TRUE(run.Has("modified = false")) << "a page with nothing to set changes nothing\n" << run.output;
    // Each prompt is logged as tab-separated fields: kind, caption, tab name and page text with
    // the button labels, button set, icon, and the answer given.
    const std::string asked = std::string("choice\t") + GetParam().caption + "\tGeneral: " + GetParam().text +
                              "|OK|Cancel|Apply\tOkCancel\tQuestion\t";
    const std::string recorded = orvo::test::ReadFile(log);
    EXPECT_NE(recorded.find(asked + "Apply\n" + asked + "OK\n" + asked + "<cancel>\n"), std::string::npos) << recorded;
}

TEST_P(PropertyPages, InAWindowTheFrameShowsTheGeneralTabWithThePagesText) {
    // The window test needs an X display and fails at once without one.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    const std::string shot = orvo::test::MakeTempFolder("shot") + "/frame.png";
    orvo::test::ComhostSession comhost;
    // The session stays open after the script, so the frame is still on screen when the picture is
    // taken.
    comhost.Run(Script({"verb Properties"}));
    // What the screen shows: the text drawn where its window is, the tab's
    // label above the page, and the page's background around the text.
    wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(comhost.Shows(shot, [&]() -> std::string {
        // The places are read from the output so far inside the check, so they describe the
        // windows at the moment of the picture.
        const orvo::test::ComhostRun shown = comhost.SoFar();
        int tabsX = 0, tabsY = 0, tabsW = 0, tabsH = 0, pageX = 0, pageY = 0, pageW = 0, pageH = 0;
        int textX = 0, textY = 0, textW = 0, textH = 0;
        if (!FindPlaced(shown, "frame tabs", &tabsX, &tabsY, &tabsW, &tabsH) ||
            !FindPlaced(shown, "frame tab \"General\"", &pageX, &pageY, &pageW, &pageH) ||
            !FindPlaced(shown, std::string("frame text \"") + GetParam().text + "\"", &textX, &textY, &textW, &textH)) {
            return "no places of the frame's windows in\n" + shown.output;
        }
        wxImage image;
        if (!image.LoadFile(shot, wxBITMAP_TYPE_PNG)) return "no picture in " + shot;
        orvo::test::Mismatches m;
        // The picture must end exactly at the page's right and bottom edges.
        m.Expect("the picture's width", image.GetWidth(), pageX + pageW);
        m.Expect("the picture's height", image.GetHeight(), pageY + pageH);
        m.Expect("dark pixels of the page's text", DarkPixels(image, textX, textY, textW, textH), 151);
        // The tab's label is counted across the tab strip's width, from its top down to where the
        // page begins.
        m.Expect("dark pixels of the tab's label", DarkPixels(image, tabsX, tabsY, tabsW, pageY - tabsY), 21);
        // The band starts 2 pixels inside the page's left, top and right edges and stops 2 pixels
        // above the text's top (textY - pageY - 4 tall from pageY + 2).
        m.Expect("dark pixels above the text", DarkPixels(image, pageX + 2, pageY + 2, pageW - 4, textY - pageY - 4), 0, 0);
        return m.Text();
    }));
    // Pressing OK closes the frame, so End can collect the complete run.
    comhost.Send("press OK");
    const orvo::test::ComhostRun run = comhost.End();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has(FrameLine())) << run.output;
    EXPECT_TRUE(run.Has("verb Properties 0x00000000 OK")) << run.output;

    // The toolkit's own windows: caption, tab, text, buttons.
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(FindPlaced(run, std::string("frame window \"") + GetParam().caption + "\"", &x, &y, &w, &h)) << run.output;
    int tabsX = 0, tabsY = 0, tabsW = 0, tabsH = 0;
    ASSERT_TRUE(FindPlaced(run, "frame tabs", &tabsX, &tabsY, &tabsW, &tabsH)) << run.output;
    int pageX = 0, pageY = 0, pageW = 0, pageH = 0;
    ASSERT_TRUE(FindPlaced(run, "frame tab \"General\"", &pageX, &pageY, &pageW, &pageH)) << run.output;
    int textX = 0, textY = 0, textW = 0, textH = 0;
    ASSERT_TRUE(FindPlaced(run, std::string("frame text \"") + GetParam().text + "\"", &textX, &textY, &textW, &textH))
        << run.output;
    // Each of the three buttons must appear as its own placed window line.
    for (const char* button : {"OK", "Cancel", "Apply"}) {
        EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(), [&](const std::string& line) {
            return line.rfind(std::string("frame button \"") + button + "\"", 0) == 0;
        })) << button << "\n" << run.output;
    }
    // 250 x 62 dialog units: a dialog font's base units lie between 5 and
    // 10 pixels across and 10 and 20 down.
    EXPECT_GE(pageW, 250 * 5 / 4);
    // Horizontally a dialog unit is a quarter of the base unit, so 250 units span 312 to 625
    // pixels, with 20 more allowed above the top.
    EXPECT_LE(pageW, 250 * 10 / 4 + 20);
    EXPECT_GE(pageH, 62 * 10 / 8);
    // Vertically a unit is an eighth of the base unit, so 62 units span 77 to 155 pixels.
    EXPECT_LE(pageH, 62 * 20 / 8);
    // The text window must lie wholly inside the page.
    EXPECT_GE(textX, pageX);
    EXPECT_LE(textX + textW, pageX + pageW);
    EXPECT_GE(textY, pageY);
    EXPECT_LE(textY + textH, pageY + pageH);
}

// Each instance is named by the case's name field, giving test names ending in /Lanvik and
// /Nimbrex.
INSTANTIATE_TEST_SUITE_P(BothControls, PropertyPages, ::testing::ValuesIn(kControls),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace
