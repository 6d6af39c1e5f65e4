// The control on a container's site without a display: what it paints, its
// size requests and notifications, markers from the site's mouse and the
// popup menus answered through the site.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "controls/formimage/logic/twips.h"
#include "controls/formimage/plenvo_ctrl.h"
#include "controls/formimage/logic/signature_engine.h"
#include "platform/com/site.h"
#include "platform/helpers/base64.h"
#include "platform/com/connection_point.h"
#include "platform/winapi/msgbox.h"
#include "support/test_env.h"
#include "signature_access.h"

namespace plenvo {
namespace {

using orvo::com::MouseEvent;
using orvo::com::Variant;

// Builds a site mouse event at control pixels (x, y). Moves with no button held pass 0 as the
// button.
MouseEvent At(MouseEvent::Kind kind, int button, int x, int y) {
    MouseEvent event;
    event.kind = kind;
    event.button = button;
    event.at = {x, y};
    return event;
}

// A left click as the toolkit delivers it: press, release.
void Click(orvo::com::SiteBase& site, int x, int y) {
    // Move, press, release are sent in this order, so the control sees the pointer over the spot
    // before the button goes down.
    site.Mouse(At(MouseEvent::Kind::Move, 0, x, y));
    site.Mouse(At(MouseEvent::Kind::Down, orvo::com::kButtonLeft, x, y));
    site.Mouse(At(MouseEvent::Kind::Up, orvo::com::kButtonLeft, x, y));
}

// Matches only at the start of a line, since rfind from position 0 cannot find the prefix anywhere
// else.
bool HasLine(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Each test gets a new control on a 320 by 240 site at (10, 10). A 200 by 100 page of colour
// 0xF0F0F0 is handed in as a finished PictureFromURL read, so the canvas has a page before any
// test step.
class SiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        control = std::make_shared<PlenvoCtrl>();
        site.Attach(control, orvo::com::Rect{10, 10, 330, 250});
        control->OnReadComplete("PictureFromURL", Picture(200, 100, 0xF0F0F0));
    }
    void TearDown() override { site.Detach(); }
    // Reads a property and returns it as a BSTR. The result of GetProperty is not checked.
    std::string Text(const char* name) {
        Variant value;
        control->GetProperty(name, &value);
        return value.bstr();
    }
    orvo::com::RecordingSite site;
    std::shared_ptr<PlenvoCtrl> control;
};

// Painting uses control coordinates starting at (0, 0), not the site's (10, 10). The order is a
// white fill, then the page bitmap, then the border rectangle last.
TEST_F(SiteTest, PaintsThePageAndAsksForItsSize) {
    site.ClearLines();
    control->CallMethod("SetMarkers", {Variant::BStr("300,300:-1,-1:4:2:255:True:|")});
    control->CallMethod("SetImageBorderVisible", {Variant::Bool(true)});
    EXPECT_TRUE(HasLine(site.Lines(), "invalidate all"));
    orvo::com::RecordingCanvas canvas;
    site.Paint(canvas);
    ASSERT_GE(canvas.Lines().size(), 2u);
    EXPECT_EQ(canvas.Lines()[0], "fill 0 0 200 100 white");
    EXPECT_EQ(canvas.Lines()[1].rfind("bitmap 0 0 200 100 200x100 ", 0), 0u) << canvas.Lines()[1];
    EXPECT_EQ(canvas.Lines().back(), "rect 0 0 200 100");  // the border

    // A bigger page makes the control ask for a bigger place.
    site.ClearLines();
    control->OnReadComplete("PictureFromURL", Picture(300, 150));
    // A new page of 300 by 150 makes the control ask the site for that size, and the site's bounds
    // follow.
    EXPECT_TRUE(HasLine(site.Lines(), "size 300 150"));
    EXPECT_EQ(site.Bounds().Width(), 300);

    // The signature surface paints no page.
    control->CallMethod("SetImage", {Variant::I4(999)});
    orvo::com::RecordingCanvas signature;
    site.Paint(signature);
    EXPECT_EQ(signature.Lines(), std::vector<std::string>{"fill 0 0 300 150 white"});
}

// Pixels become twips at 15 to the pixel: the click at (20, 10) gives 300,150. For the line, (2,
// 2) gives 30,30 and (60, 40) gives 900,600.
TEST_F(SiteTest, ClicksPlaceMarkersInTwips) {
    Click(site, 20, 10);
    EXPECT_EQ(Text("MarkerString"), "300,150:-1,-1:4:1:0:True:AZ|");
    // A line takes two clicks; the mouse moves rubber-band it.
    control->PutProperty("CurrentShape", Variant::I4(3));
    Click(site, 2, 2);
    site.Mouse(At(MouseEvent::Kind::Move, orvo::com::kButtonLeft, 50, 40));
    Click(site, 60, 40);
    EXPECT_EQ(Text("MarkerString"), "300,150:-1,-1:4:1:0:True:AZ|30,30:900,600:4:3:0:True:AZ|");
    // The canvas shows the line in black between its ends.
    const uint32_t onLine = control->Canvas().Image().Pixel(31, 21);
    EXPECT_LT(onLine & 0xFF, 0x60u) << std::hex << onLine;
    EXPECT_EQ(control->Canvas().Image().Pixel(31, 5), 0xF0F0F0u);

    // Disabled, the canvas takes no clicks.
    control->CallMethod("Disable", {});
    Click(site, 100, 50);
    EXPECT_EQ(Text("MarkerString"), "300,150:-1,-1:4:1:0:True:AZ|30,30:900,600:4:3:0:True:AZ|");
}

// The first Click places a marker. The following press and double-click must not ask yet; only the
// release answers Yes and clears the markers.
TEST_F(SiteTest, DoubleClickAsksToClearOnItsRelease) {
    int asked = 0;
    orvo::msgbox::InstallPresenter([&asked](const std::string&, const std::string& text, orvo::msgbox::Buttons,
                                            orvo::msgbox::Icon) {
        EXPECT_EQ(text, "Are you sure you wish to clear the marks?");
        ++asked;
        return orvo::msgbox::Answer::Yes;
    });
    Click(site, 20, 10);
    site.Mouse(At(MouseEvent::Kind::Down, orvo::com::kButtonLeft, 20, 10));
    site.Mouse(At(MouseEvent::Kind::DoubleClick, orvo::com::kButtonLeft, 20, 10));
    EXPECT_NE(Text("MarkerString"), "");  // asked only when the button goes up
    site.Mouse(At(MouseEvent::Kind::Up, orvo::com::kButtonLeft, 20, 10));
    // Removing the presenter before the checks puts the default boxes back for later tests, even
    // if a check fails.
    orvo::msgbox::InstallPresenter(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Text("MarkerString"), "");
}

// Each queued choice is taken by the menu that the right press opens. The site records the menu
// line first and the choice line after it. Values are converted to I4 before they are compared.
TEST_F(SiteTest, RightButtonOpensTheMenusThroughTheSite) {
    struct Case {
        const char* choice;
        const char* property;
        int32_t expected;
    };
    const Case cases[] = {
        {"Shape/Square", "CurrentShape", 2},
        {"Shape/{none}", "CurrentShape", 0},
        {"Size/15", "CurrentSize", 15},
        {"Fill/Outline", "CurrentFill", 0},
    };
    for (const Case& c : cases) {
        site.ClearLines();
        site.QueueMenuChoice(c.choice);
        site.Mouse(At(MouseEvent::Kind::Down, orvo::com::kButtonRight, 5, 6));
        ASSERT_GE(site.Lines().size(), 2u) << c.choice;
        EXPECT_EQ(site.Lines()[0].rfind("menu 5 6 Shape{", 0), 0u) << site.Lines()[0];
        Variant value;
        control->GetProperty(c.property, &value);
        Variant number;
        orvo::com::ChangeType(value, orvo::com::VarType::I4, &number);
        EXPECT_EQ(number.i4() == 0 ? 0 : number.i4(), c.expected) << c.choice;
    }
    // The check marks follow the settings when the menu opens again.
    site.ClearLines();
    site.Mouse(At(MouseEvent::Kind::Down, orvo::com::kButtonRight, 5, 6));
    EXPECT_NE(site.Lines()[0].find("{none} [x]"), std::string::npos) << site.Lines()[0];
    EXPECT_NE(site.Lines()[0].find("15 [x]"), std::string::npos) << site.Lines()[0];
    EXPECT_EQ(site.Lines()[1], "menu choice 0");  // dismissed

    // On the signature surface the right button opens the signature menu.
    control->CallMethod("SetImage", {Variant::I4(999)});
    site.ClearLines();
    site.QueueMenuChoice("Pen Width/Large");
    site.Mouse(At(MouseEvent::Kind::Down, orvo::com::kButtonRight, 5, 6));
    EXPECT_EQ(site.Lines()[0].rfind("menu 5 6 Pen Width{", 0), 0u) << site.Lines()[0];
    Variant width;
    control->GetProperty("CurrentPenWidth", &width);
    EXPECT_EQ(width.i4(), 3);
}

// The PNG is made with ImageMagick's convert, and the test needs it to exit with 0.
TEST_F(SiteTest, PictureFromUrlFollowsTheAmbientUserMode) {
    const std::string folder = orvo::test::MakeTempFolder();
    ASSERT_EQ(orvo::test::RunProgram({"convert", "-size", "40x20", "xc:blue", folder + "/p.png"}), 0);
    // With the ambient user mode false, setting PictureFromURL announces the change but starts no
    // read. With it true, the same value starts loading.
    site.SetAmbient(orvo::com::kAmbientUserMode, Variant::Bool(false));
    site.ClearLines();
    control->PutProperty("PictureFromURL", Variant::BStr(folder + "/p.png"));
    EXPECT_FALSE(control->PictureLoading());  // a design tool reads nothing
    EXPECT_TRUE(HasLine(site.Lines(), "changed PictureFromURL"));
    site.SetAmbient(orvo::com::kAmbientUserMode, Variant::Bool(true));
    control->PutProperty("PictureFromURL", Variant::BStr(folder + "/p.png"));
    EXPECT_TRUE(control->PictureLoading());
}

}  // namespace
}  // namespace plenvo

namespace plenvo {
namespace {

// Records the dispatch id of each event raised and ignores the name and arguments. The vector is
// not owned and must outlive the sink.
class EventIds : public orvo::com::EventSink {
public:
    explicit EventIds(std::vector<orvo::com::DispId>* ids) : ids_(ids) {}
    void OnEvent(orvo::com::DispId id, const std::string&, std::vector<Variant>&) override { ids_->push_back(id); }

private:
    std::vector<orvo::com::DispId>* ids_;
};

// The ink surface on the site: the site's mouse draws strokes, the site's
// canvas shows them in the surface's place.
TEST(SiteInkTest, MouseStrokesDrawOnTheInkSurface) {
    using Points = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        // Given in pixels and turned into twips with kTwipsPerPixel when the surface is placed.
        int inkLeftPixels;   // the surface's place on the control
        bool disabled;
        Points mouse;        // press, moves, release (control pixels)
        Points stroke;       // the stroke the surface keeps (its pixels); empty: none
        const char* drawn;   // what the canvas shows of it; "" none
        // Each case that keeps a stroke expects two signature-change events; the others expect
        // none.
        size_t changes;      // signature-change events raised
    };
    // With the surface at 20 px, the press at (30, 10) is kept as (10, 10) in surface pixels and
    // drawn back at 30,10. A drag past the 200 px surface keeps its far point, a single point is
    // drawn as a one-pixel line, and a press left of the surface keeps nothing.
    const Case cases[] = {
        {"inside", 0, false, {{10, 10}, {40, 20}, {60, 50}}, {{10, 10}, {40, 20}, {60, 50}},
         "polyline 10,10 40,20 60,50", 2},
        {"offset surface", 20, false, {{30, 10}, {50, 30}}, {{10, 10}, {30, 30}}, "polyline 30,10 50,30", 2},
        {"drag beyond the surface", 0, false, {{190, 50}, {250, 60}}, {{190, 50}, {250, 60}},
         "polyline 190,50 250,60", 2},
        {"a dot", 0, false, {{7, 8}}, {{7, 8}}, "line 7 8 8 8", 2},
        {"press beside the surface", 20, false, {{5, 10}, {40, 30}}, {}, "", 0},
        {"disabled", 0, true, {{10, 10}, {40, 20}}, {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a reset environment with a new control and site, so strokes and
        // events do not carry over.
        orvo::test::ResetTestEnvironment();
        auto control = std::make_shared<PlenvoCtrl>();
        orvo::com::RecordingSite site;
        site.Attach(control, orvo::com::Rect{0, 0, 300, 200});
        control->CallMethod("SetImage", {Variant::I4(999)});
        control->CallMethod("SetInkSize", {Variant::I4(200), Variant::I4(100)});
        // SetInkSize must have shown the ink surface before it is placed and drawn on.
        ASSERT_TRUE(control->Signature().Ink().Visible());
        test::SignatureAccess::Ink(*control).Place(c.inkLeftPixels * kTwipsPerPixel, 0);
        if (c.disabled) control->CallMethod("Disable", {});
        std::vector<orvo::com::DispId> events;
        uint32_t cookie = 0;
        control->Events().Advise(std::make_shared<EventIds>(&events), &cookie);

        site.Mouse(At(MouseEvent::Kind::Move, 0, c.mouse.front().first, c.mouse.front().second));
        site.Mouse(At(MouseEvent::Kind::Down, orvo::com::kButtonLeft, c.mouse.front().first, c.mouse.front().second));
        for (size_t i = 1; i < c.mouse.size(); ++i) {
            site.Mouse(At(MouseEvent::Kind::Move, orvo::com::kButtonLeft, c.mouse[i].first, c.mouse[i].second));
        }
        site.Mouse(At(MouseEvent::Kind::Up, orvo::com::kButtonLeft, c.mouse.back().first, c.mouse.back().second));

        // The stroke text is the surface's own Save of the same stroke.
        InkSurface expected;
        if (!c.stroke.empty()) expected.DrawStroke(c.stroke);
        control->CallMethod("CreateStrokeString", {});
        Variant text;
        control->GetProperty("StrokeString", &text);
        EXPECT_EQ(text.bstr(), expected.ink.Save());
        EXPECT_EQ(events, std::vector<orvo::com::DispId>(c.changes, kEventSignatureChange));

        orvo::com::RecordingCanvas canvas;
        site.Paint(canvas);
        const std::vector<std::string>& lines = canvas.Lines();
        // The surface's fill spans 200 by 100 pixels from its left edge. Its colour is left open
        // by ending the prefix with a space.
        const std::string surface = "fill " + std::to_string(c.inkLeftPixels) + " 0 " +
                                    std::to_string(c.inkLeftPixels + 200) + " 100 ";
        EXPECT_TRUE(HasLine(lines, surface)) << ::testing::PrintToString(lines);
        bool shown = false;
        for (const std::string& line : lines) {
            if (line.rfind("polyline", 0) == 0 || line.rfind("line ", 0) == 0) {
                EXPECT_EQ(line, c.drawn);
                shown = true;
            }
        }
        EXPECT_EQ(shown, *c.drawn != '\0') << ::testing::PrintToString(lines);
        site.Detach();
    }
}

}  // namespace
}  // namespace plenvo

namespace plenvo {
namespace {

// A saved signature picture shows in its box on the site, under the ink
// surface's place.
TEST_F(SiteTest, PaintsTheSavedSignaturePicture) {
    // The PNG's bytes are Base64-encoded behind the "Base64Signature:" prefix and loaded into the
    // signature texts, which must then be visible.
    const std::string folder = orvo::test::MakeTempFolder();
    ASSERT_EQ(orvo::test::RunProgram({"convert", "-size", "40x20", "xc:blue", folder + "/s.png"}), 0);
    std::ifstream file(folder + "/s.png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    control->CallMethod("SetImage", {Variant::I4(999)});
    control->CallMethod("SetInkSize", {Variant::I4(200), Variant::I4(100)});
    test::SignatureAccess::Texts(*control).QuilletLoadBase64("Base64Signature:" + orvo::base64::Encode(bytes));
    ASSERT_TRUE(control->Signature().Texts().Visible());
    orvo::com::RecordingCanvas canvas;
    site.Paint(canvas);
    ASSERT_GE(canvas.Lines().size(), 3u) << ::testing::PrintToString(canvas.Lines());
    // The picture is painted at its own 40 by 20 size at (0, 0), and the ink surface's fill comes
    // right after it.
    EXPECT_EQ(canvas.Lines()[1].rfind("bitmap 0 0 40 20 40x20 ", 0), 0u) << canvas.Lines()[1];
    EXPECT_EQ(canvas.Lines()[2], "fill 0 0 200 100 #ffffff");
}

}  // namespace
}  // namespace plenvo
