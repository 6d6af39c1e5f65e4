// The control on a toolkit site on the test display: a page, markers placed
// by a real click and by SetMarkers, and a screenshot that shows them.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdlib>

#include "controls/formimage/logic/picture_io.h"
#include "controls/formimage/plenvo_ctrl.h"
#include "platform/com/wx/wx_site.h"
#include "platform/com/variant.h"
#include "support/screen_wait.h"
#include "support/test_env.h"
#include "support/wx_toolkit.h"

namespace plenvo {
namespace {

using orvo::com::Variant;

[[maybe_unused]] ::testing::Environment* const g_environment = orvo::test::StartWxToolkit("plenvo_window_tests");

using orvo::test::PumpEvents;

struct Rgb {
    int r, g, b;
};

// The screen's pixels through the X server, as a person would see them.
class Screenshot {
public:
    explicit Screenshot(const std::string& file) {
        EXPECT_EQ(orvo::test::RunProgram({"import", "-window", "root", file}), 0);
        auto picture = LoadPictureFile(file);
        EXPECT_TRUE(picture);
        if (picture) picture_ = *picture;
    }
    Rgb At(int x, int y) const {
        uint32_t p = picture_.Pixel(x, y);
        return {int(p >> 16) & 0xFF, int(p >> 8) & 0xFF, int(p) & 0xFF};
    }

private:
    Picture picture_;
};

TEST(PlenvoOnASite, MarkersFromClicksAndTextShowOnTheScreen) {
    orvo::test::ResetTestEnvironment();
    ASSERT_TRUE(orvo::test::WxToolkit::Started()) << "no display: run under xvfb-run";
    const std::string folder = orvo::test::MakeTempFolder();
    ASSERT_EQ(orvo::test::RunProgram({"convert", "-size", "300x200", "xc:#f0f0f0", folder + "/page.png"}), 0);

    auto control = std::make_shared<PlenvoCtrl>();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Plenvo", wxPoint(0, 0), wxSize(400, 300));
    // A page's body: the control keeps the size it asks for.
    auto* body = new wxPanel(frame);
    orvo::com::WxControlSite site(body);
    site.Attach(control, orvo::com::Rect{0, 0, 10, 10});
    ASSERT_EQ(control->CallMethod("LoadImageFile", {Variant::BStr(folder + "/page.png")}), orvo::com::kOk);
    frame->Show();
    frame->Raise();
    PumpEvents();
    wxWindow* window = site.GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetSize(), wxSize(300, 200));

    // A click at canvas pixel (60, 40) is the marker at twips (900, 600).
    wxUIActionSimulator sim;
    const wxPoint origin = window->GetScreenPosition();
    sim.MouseMove(origin.x + 60, origin.y + 40);
    PumpEvents();
    sim.MouseClick();
    const std::string clicked = "900,600:-1,-1:4:1:0:True:AZ|";
    EXPECT_TRUE(orvo::test::SeenWithin(
        [&] {
            const std::string markers = control->Settings().MarkerString;
            return markers == clicked ? std::string() : "markers \"" + markers + "\"";
        },
        orvo::test::kScreenWaitMs, [] { PumpEvents(5); }));

    // SetMarkers draws on the clean page: the clicked marker goes.
    ASSERT_EQ(control->CallMethod("SetMarkers", {Variant::BStr("3000,1500:-1,-1:6:2:255:True:|")}), orvo::com::kOk);
    window->Refresh();
    window->Update();
    PumpEvents();
    const std::string file = folder + "/screen.png";
    EXPECT_TRUE(orvo::test::SeenWithin(
        [&] {
            const Screenshot shot(file);
            std::string wrong;
            auto expect = [&](const char* what, int x, int y, bool (*ok)(Rgb)) {
                const Rgb p = shot.At(origin.x + x, origin.y + y);
                if (!ok(p)) {
                    wrong += std::string(what) + " is " + std::to_string(p.r) + "," + std::to_string(p.g) + "," +
                             std::to_string(p.b) + "; ";
                }
            };
            expect("the red square", 200, 100, [](Rgb p) { return p.r > 200 && p.g < 60; });
            expect("the page", 20, 150, [](Rgb p) { return p.g > 200; });
            // The clicked marker went with the clean page.
            expect("the clicked marker's place", 60 - 5, 40, [](Rgb p) { return p.r > 200; });
            return wrong;
        },
        orvo::test::kScreenWaitMs,
        [&] {
            frame->Raise();  // another test's window may have come over this one
            PumpEvents(5);
        }));
    site.Detach();
    frame->Destroy();
    PumpEvents(5);
}

}  // namespace
}  // namespace plenvo
