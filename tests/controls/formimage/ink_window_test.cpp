// The ink surface and the pad dialog on the test display: a signature drawn
// with the real mouse becomes the stroke text, and screenshots show the
// signed surface and the dialog.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdlib>

#include "controls/formimage/logic/picture_io.h"
#include "controls/formimage/ui/ink_window.h"
#include "controls/formimage/ui/pad_model_dialog.h"
#include "pad_support.h"
#include "support/test_env.h"

namespace plenvo {
namespace {

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "plenvo_ink_window_tests";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        started = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }
    static inline bool started = false;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new WxEnvironment);

void Pump(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(10);
    }
}

// The whole screen as a person sees it; kept in ORVO_KEEP_SCREENSHOTS too
// when that names a folder.
Picture Screenshot(const std::string& name) {
    const std::string file = orvo::test::MakeTempFolder("shot") + "/" + name;
    EXPECT_EQ(orvo::test::RunProgram({"import", "-window", "root", file}), 0);
    if (const char* keep = std::getenv("ORVO_KEEP_SCREENSHOTS"); keep && *keep) {
        orvo::test::WriteFile(std::string(keep) + "/" + name, orvo::test::ReadFile(file));
    }
    auto picture = LoadPictureFile(file);
    EXPECT_TRUE(picture);
    return picture.value_or(Picture(1, 1));
}

int DarkPixels(const Picture& shot, wxRect area) {
    int dark = 0;
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y) {
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x) {
            const uint32_t p = shot.Pixel(x, y);
            if (((p >> 16) & 0xFF) < 60 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60) ++dark;
        }
    }
    return dark;
}

class InkWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WxEnvironment::started); }
    void TearDown() override { pad.Stop(); }
    test::PadFixture pad;
};

TEST_F(InkWindowTest, SignatureDrawnWithTheMouseBecomesTheStrokeText) {
    pad.Start("connected = 0\n");
    auto control = pad.MakeControl();
    control->SetImage(999);
    ASSERT_EQ(control->CallMethod("SetInkSize", {orvo::com::Variant::I4(300), orvo::com::Variant::I4(100)}),
              orvo::com::kOk);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Signature", wxPoint(40, 40), wxSize(340, 160));
    auto* window = new InkWindow(frame, &control->Signature().Ink());
    frame->Show();
    frame->Raise();
    Pump();

    wxUIActionSimulator sim;
    const wxPoint origin = window->GetScreenPosition();
    sim.MouseMove(origin.x + 20, origin.y + 70);
    Pump(5);
    sim.MouseDown();
    for (int i = 1; i <= 26; ++i) {
        sim.MouseMove(origin.x + 20 + i * 10, origin.y + 70 - static_cast<int>(40 * std::abs(std::sin(i / 3.0))));
        Pump(1);
    }
    sim.MouseUp();
    Pump();
    sim.MouseMove(origin.x + 320, origin.y + 140);  // and away again
    Pump();

    EXPECT_GE(control->Signature().Ink().ink.Count(), 1u);
    orvo::com::Variant text;
    control->GetProperty("StrokeString", &text);
    EXPECT_FALSE(text.bstr().empty());
    EXPECT_FALSE(pad.events.empty());

    window->Refresh();
    Pump();
    const Picture shot = Screenshot("ink-surface.png");
    EXPECT_GT(DarkPixels(shot, wxRect(origin, window->GetClientSize())), 40);

    // A new control restores the same strokes from the text.
    auto fresh = pad.MakeControl();
    fresh->Signature().SetSignature(text.bstr());
    EXPECT_EQ(fresh->Signature().Ink().ink.Strokes(), control->Signature().Ink().ink.Strokes());
    frame->Destroy();
    Pump();
}

TEST_F(InkWindowTest, PadDialogShowsItsCaptionsAndGreysTheModelWithDetectionOn) {
    wxDialog* dialog = MakePadModelDialog(nullptr, "");
    dialog->Show();
    dialog->Raise();
    Pump();
    EXPECT_EQ(dialog->GetTitle(), "Wexmoor Device Auto-Detection");
    wxWindow* model = nullptr;
    for (wxWindow* child : dialog->GetChildren()) {
        for (wxWindow* inner : child->GetChildren()) {
            if (inner->IsKindOf(wxCLASSINFO(wxTextCtrl))) model = inner;
        }
    }
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->IsEnabled());
    const Picture shot = Screenshot("pad-dialog.png");
    const wxRect area(dialog->GetScreenPosition(), dialog->GetSize());
    EXPECT_GT(DarkPixels(shot, area), 100);  // its texts
    dialog->Destroy();
    Pump();
}

}  // namespace
}  // namespace plenvo
