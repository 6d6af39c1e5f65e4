// The signature area on a container's site, through comhost's recording
// site: the pad icons drawn where they are and blinking on the container's
// clock, their clicks starting, accepting and cancelling a capture on the
// scripted pad stand-in, the pad icon's menu, the double-click on the saved
// picture, and the ink surface sizing the control without a pad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/com/object_loader.h"
#include "support/comhost_script.h"
#include "support/test_env.h"

namespace plenvo {
namespace {

const std::string kModule = std::string(ORVO_LIB_DIR) + "/Plenvo.so";
const std::string kPadModule = std::string(ORVO_LIB_DIR) + "/padcontrol.so";

// The control at (0, 0), 300 x 100 pixels: the start and cancel icons at
// (284, 0), the accept icon at (266, 0), 16 pixels square.
const std::vector<std::string> kPadArea = {
    "register " + kPadModule,
    "create OrvoPlenvo.Plenvo",
    "place 0 0 300 100",
    "call SetImage 999",
    "call SetInkSize 300 100",
};

struct Flow {
    const char* name;
    const char* padScript;
    std::vector<std::string> steps;  // after kPadArea
    std::string answers;             // ORVO_MSGBOX_ANSWERS
    std::vector<std::string> lines;  // printed in this order (each a line's beginning)
    std::vector<std::string> absent;
    std::vector<std::string> boxes;  // message boxes, in this order
    // Echoed marks after which no start icon is drawn up to the next
    // "advance 500": the icon blinks only on the pad's events.
    std::vector<std::string> iconHiddenAfter;
};

void PrintTo(const Flow& flow, std::ostream* out) { *out << flow.name; }

class SignatureSite : public ::testing::TestWithParam<Flow> {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        folder = orvo::test::MakeTempFolder("site");
        setenv("TMP", folder.c_str(), 1);
        setenv("ORVO_MSGBOX_LOG", (folder + "/boxes.txt").c_str(), 1);
    }
    void TearDown() override {
        for (const char* name : {"TMP", "ORVO_MSGBOX_LOG", "ORVO_MSGBOX_ANSWERS", "ORVO_PAD_SCRIPT"}) unsetenv(name);
    }
    std::string folder;
};

constexpr char kStartIcon[] = "draw rect 284 0 300 16";
constexpr char kAcceptIcon[] = "draw rect 266 0 282 16";

const Flow kFlows[] = {
    {"BlinkingStartIconStartsACaptureAndTheAcceptIconSavesIt",
     "connected = 1\nmodel = 8\nnotify-every = 500\nevents = 3000 stroke 100,300 600,100 1100,450 1900,200\n",
     {"echo before-first-event", "draw 300 100", "advance 500", "draw 300 100", "advance 500",
      "echo after-second-event", "draw 300 100",
      "advance 500", "click 292 8", "draw 300 100", "advance 1500", "draw 300 100", "click 274 8",
      "call GetImageQuality", "draw 300 100"},
     "",
     // Hidden before the pad's first event, shown by it and hidden by the
     // next; clicked, the capture shows the signing line and the accept and
     // cancel icons; the pen's ink shows on the pad's surface; accepted, the
     // picture shows.
     {"draw fill 0 0 300 100 white", "advance 500", kStartIcon, "click 292 8", "draw line 4 75 296 75", kAcceptIcon,
      "advance 1500", "draw polyline 14,49 89,16 164,74 284,33", "click 274 8", "event onsignaturechange",
      "call GetImageQuality = BSTR \"100\"", "draw bitmap 0 0 300 100 300x100 "},
     {},
     {},
     {"before-first-event", "after-second-event"}},
    {"CancelIconEndsTheCaptureWithoutASignature", "connected = 1\nmodel = 8\nevents = 100 notify\n",
     {"advance 200", "click 292 8", "click 292 8", "get StrokeString", "call GetImageQuality", "draw 300 100"},
     "",
     {"click 292 8", "click 292 8", "get StrokeString = BSTR \"\"", "call GetImageQuality = BSTR \"\""},
     {"event onsignaturechange", kAcceptIcon, kStartIcon},
     {},
     {}},
    {"PadIconMenuSelectsTheDevice", "connected = 1\nmodel = 8\nevents = 100 notify\n",
     {"advance 200", "menu Wexmoor/Select Device", "answer optEnable=1", "click 292 8 right"},
     "",
     {"site menu 292 8 Pen Width{Small [x]|Medium|Large}|-|Wexmoor{Select Device|Run Setup}|-|Clear Signature|",
      "site menu choice "},
     {"site menu choice 0"},
     {"Accept\tChanges Accepted."},
     {}},
    {"PadIconMenuRunsTheSetup", "connected = 1\nmodel = 8\nevents = 100 notify\n",
     {"advance 200", "menu Wexmoor/Run Setup", "click 292 8 right"},
     "",
     {"site menu 292 8 ", "event onrequestclose"},
     {"site menu choice 0"},
     {"Plenvo\tPlease close Velmora before completing this installation."},
     {}},
    {"DoubleClickOnTheSavedPictureClearsIt",
     "connected = 1\nmodel = 8\nevents = 100 notify; 1000 stroke 100,300 600,100\n",
     {"advance 200", "click 292 8", "advance 1000", "click 274 8", "click 100 50 double", "get StrokeString"},
     "yes",
     {"click 274 8", "event onsignaturechange", "click 100 50", "event onsignaturechange",
      "get StrokeString = BSTR \"\""},
     {},
     {"CLEAR\tAre you sure you wish to clear the signature?"},
     {}},
};

TEST_P(SignatureSite, Flow) {
    const Flow& flow = GetParam();
    orvo::test::WriteFile(folder + "/pad.txt", flow.padScript);
    setenv("ORVO_PAD_SCRIPT", (folder + "/pad.txt").c_str(), 1);
    if (!flow.answers.empty()) setenv("ORVO_MSGBOX_ANSWERS", flow.answers.c_str(), 1);
    std::vector<std::string> script = {"register " + kModule};
    script.insert(script.end(), kPadArea.begin(), kPadArea.end());
    script.insert(script.end(), flow.steps.begin(), flow.steps.end());
    script.push_back("release");
    const orvo::test::ComhostRun run = orvo::test::RunComhostScript(script);
    ASSERT_EQ(run.status, 0) << run.output;
    size_t at = 0;
    for (const std::string& wanted : flow.lines) {
        while (at < run.lines.size() && run.lines[at].rfind(wanted, 0) != 0) ++at;
        ASSERT_LT(at, run.lines.size()) << "missing in order: " << wanted << "\n" << run.output;
        ++at;
    }
    for (const std::string& unwanted : flow.absent) EXPECT_EQ(run.output.find(unwanted), std::string::npos) << unwanted;
    for (const std::string& quiet : flow.iconHiddenAfter) {
        const auto from = run.output.find(quiet);
        ASSERT_NE(from, std::string::npos) << quiet;
        EXPECT_EQ(run.output.substr(from, run.output.find("advance 500", from) - from).find(kStartIcon),
                  std::string::npos)
            << quiet;
    }
    const std::string boxes = orvo::test::ReadFile(folder + "/boxes.txt");
    size_t from = 0;
    for (const std::string& box : flow.boxes) {
        from = boxes.find(box, from);
        ASSERT_NE(from, std::string::npos) << box << "\n" << boxes;
    }
}

INSTANTIATE_TEST_SUITE_P(Pad, SignatureSite, ::testing::ValuesIn(kFlows),
                         [](const ::testing::TestParamInfo<Flow>& info) { return std::string(info.param.name); });

// Without the pad stand-in registered the ink surface serves: SetInkSize
// sizes the control as for the signature images, and a drag on the site
// inks a stroke that reaches the stroke text.
TEST(SignatureSiteInk, InkSurfaceSizesTheControlAndTakesADrag) {
    orvo::test::ResetTestEnvironment();
    const orvo::test::ComhostRun run = orvo::test::RunComhostScript({
        "register " + kModule,
        "create OrvoPlenvo.Plenvo",
        "place 0 0 320 240",
        "call SetImage 999",
        "call SetInkSize 300 100",
        "drag 20,20 60,40 100,30 140,60",
        "draw 300 100",
        "call CreateStrokeString",
        "get StrokeString",
        "release",
    });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("call SetInkSize 0x00000000")) << run.output;
    EXPECT_TRUE(run.Has("site size 300 100")) << run.output;
    EXPECT_TRUE(run.Has("draw polyline 20,20 60,40 100,30 140,60")) << run.output;
    EXPECT_FALSE(run.Has("get StrokeString = BSTR \"\"")) << run.output;
}

// The ink surface sizes the control to itself, so the pointer leaves it
// only through the site's leave: the surface turns white again, and with
// strokes on it the stroke text is rebuilt and the page told.
TEST(SignatureSiteInk, LeavingTheSurfaceSizedControl) {
    orvo::test::ResetTestEnvironment();
    const orvo::test::ComhostRun run = orvo::test::RunComhostScript({
        "register " + kModule,
        "create OrvoPlenvo.Plenvo",
        "place 0 0 320 240",
        "call SetImage 999",
        "call SetInkSize 300 100",
        "move 150 50",
        "draw 300 100",
        "leave",
        "draw 300 100",
        "echo empty-surface-left",
        "drag 20,20 60,40",
        "echo stroke-drawn",
        "leave",
        "get StrokeString",
        "release",
    });
    ASSERT_EQ(run.status, 0) << run.output;
    const auto at = [&](const std::string& line) {
        return std::find(run.lines.begin(), run.lines.end(), line) - run.lines.begin();
    };
    const auto first = [&](const std::string& start, long from) {
        for (long i = from; i < static_cast<long>(run.lines.size()); ++i) {
            if (run.lines[i].rfind(start, 0) == 0) return i;
        }
        return static_cast<long>(run.lines.size());
    };
    const long leave = at("leave"), drawn = at("stroke-drawn");
    // Grey under the pointer, white once it left.
    EXPECT_LT(first("draw fill 0 0 300 100 #c0c0c0", 0), leave) << run.output;
    EXPECT_LT(first("draw fill 0 0 300 100 #ffffff", leave), at("empty-surface-left")) << run.output;
    // Leaving an empty surface tells the page nothing; leaving strokes does.
    EXPECT_GT(first("event onsignaturechange", leave), at("empty-surface-left")) << run.output;
    EXPECT_LT(first("event onsignaturechange", drawn), static_cast<long>(run.lines.size())) << run.output;
    EXPECT_FALSE(run.Has("get StrokeString = BSTR \"\"")) << run.output;
}

// The pad stand-in's members carry the names of what they do.
TEST(PadStandInNames, DispatchIdsByTheirJob) {
    orvo::test::ResetTestEnvironment();
    ASSERT_EQ(orvo::com::RegisterServerModule(kPadModule), orvo::com::kOk);
    std::shared_ptr<orvo::com::DispatchObject> pad;
    ASSERT_EQ(orvo::com::CreateObject("PadStandIn.Pad.1", &pad), orvo::com::kOk);
    const struct {
        const char* name;
        orvo::com::DispId id;
    } names[] = {{"SignatureText", 49}, {"LcdBitmap", 104},     {"LcdRefresh", 105},  {"HotSpotTest", 107},
                 {"Capture", 113},      {"PenWidthFactor", 116}, {"PenWidthSize", 137}};
    for (const auto& n : names) {
        orvo::com::DispId id = 0;
        EXPECT_EQ(pad->GetIDsOfNames(n.name, &id), orvo::com::kOk) << n.name;
        EXPECT_EQ(id, n.id) << n.name;
    }
}

}  // namespace
}  // namespace plenvo
