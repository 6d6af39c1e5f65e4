// The signature area on a toolkit site and the pad dialog on the test
// display: a signature drawn with the real mouse becomes the stroke text,
// the pad's icons start and accept a capture, the pad selection dialog
// shows its captions, and screenshots show each.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdlib>
#include <functional>

#include "controls/formimage/logic/picture_io.h"
#include "controls/formimage/logic/pad_model_form.h"
#include "pad_support.h"
#include "platform/com/wx/wx_site.h"
#include "platform/winapi/registry.h"
#include "platform/ui/wx_prompts.h"
#include "support/screen_wait.h"
#include "support/test_env.h"
#include "support/wx_toolkit.h"
#include "support/x_windows.h"
#include "signature_access.h"

namespace plenvo {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment = orvo::test::StartWxToolkit("plenvo_ink_window_tests");

using orvo::test::PumpEvents;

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

// Pixels drawn on the pad's green-grey LCD.
int DrawnPixels(const Picture& shot, wxRect area) {
    int drawn = 0;
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y) {
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x) {
            const uint32_t p = shot.Pixel(x, y);
            drawn += std::abs(static_cast<int>((p >> 16) & 0xFF) - 200) + std::abs(static_cast<int>((p >> 8) & 0xFF) - 214) +
                         std::abs(static_cast<int>(p & 0xFF) - 190) > 90;
        }
    }
    return drawn;
}

// "" when more than `least` of what `count` counted, else how many there were.
std::string MoreThan(const char* what, int count, int least) {
    return count > least ? "" : std::string(what) + ": " + std::to_string(count) + "; ";
}

// Screenshots until `wrong` finds nothing amiss in one (see screen_wait.h);
// `top`, when given, is raised again before each further look.
::testing::AssertionResult Shows(const std::string& name, wxWindow* top,
                                 const std::function<std::string(const Picture&)>& wrong) {
    return orvo::test::SeenWithin([&] { return wrong(Screenshot(name)); }, orvo::test::kScreenWaitMs, [top] {
        if (top) top->Raise();
        PumpEvents(5);
    });
}

// Pumps the toolkit's events until `done` holds (a click reaches the window late on a busy machine).
::testing::AssertionResult PumpedUntil(const std::function<bool()>& done, const char* what) {
    return orvo::test::SeenWithin([&] { return done() ? std::string() : std::string("not yet: ") + what; },
                                  orvo::test::kScreenWaitMs, [] { PumpEvents(5); });
}

class SignatureOnScreen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(orvo::test::WxToolkit::Started()); }
    void TearDown() override { pad.Stop(); }
    test::PadFixture pad;
};

// A frame with the control on a toolkit site at its top left.
struct SitedControl {
    SitedControl(std::shared_ptr<PlenvoCtrl> control, const wxPoint& at, const char* title) {
        frame = new wxFrame(nullptr, wxID_ANY, title, at, wxSize(340, 160));
        // A page's body: the control keeps its own size.
        site = std::make_unique<orvo::com::WxControlSite>(new wxPanel(frame));
        site->Attach(std::move(control), orvo::com::Rect{0, 0, 300, 100});
        frame->Show();
        frame->Raise();
        PumpEvents();
    }
    ~SitedControl() {
        site->Detach();
        frame->Destroy();
        PumpEvents();
    }
    wxWindow* Window() const { return site->GetWindow(); }
    wxFrame* frame;
    std::unique_ptr<orvo::com::WxControlSite> site;
};

TEST_F(SignatureOnScreen, SignatureDrawnWithTheMouseBecomesTheStrokeText) {
    pad.Start("connected = 0\n");
    auto control = pad.MakeControl();
    control->SetImage(999);
    ASSERT_EQ(control->CallMethod("SetInkSize", {orvo::com::Variant::I4(300), orvo::com::Variant::I4(100)}),
              orvo::com::kOk);
    SitedControl sited(control, wxPoint(40, 40), "Signature");
    wxWindow* window = sited.Window();
    ASSERT_NE(window, nullptr);

    wxUIActionSimulator sim;
    const wxPoint origin = window->GetScreenPosition();
    sim.MouseMove(origin.x + 20, origin.y + 70);
    PumpEvents(5);
    sim.MouseDown();
    for (int i = 1; i <= 26; ++i) {
        sim.MouseMove(origin.x + 20 + i * 10, origin.y + 70 - static_cast<int>(40 * std::abs(std::sin(i / 3.0))));
        PumpEvents(1);
    }
    sim.MouseUp();
    PumpEvents();
    sim.MouseMove(origin.x + 320, origin.y + 140);  // and away again
    PumpEvents();

    EXPECT_GE(control->Signature().Ink().Surface().ink.Count(), 1u);
    orvo::com::Variant text;
    control->GetProperty("StrokeString", &text);
    EXPECT_FALSE(text.bstr().empty());
    EXPECT_FALSE(pad.events.empty());

    window->Refresh();
    PumpEvents();
    EXPECT_TRUE(Shows("ink-surface.png", sited.frame, [&](const Picture& shot) {
        return MoreThan("dark pixels of the ink", DarkPixels(shot, wxRect(origin, window->GetClientSize())), 40);
    }));

    // A new control restores the same strokes from the text.
    auto fresh = pad.MakeControl();
    test::Drive(*fresh).SetSignature(text.bstr());
    EXPECT_EQ(fresh->Signature().Ink().Surface().ink.Strokes(), control->Signature().Ink().Surface().ink.Strokes());
}

// The window of `name` in the open modal dialog; null when there is none.
template <typename T>
T* Named(const char* name) {
    for (wxWindow* top : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(top);
        if (!dialog || !dialog->IsModal()) continue;
        if (auto* found = dynamic_cast<T*>(wxWindow::FindWindowByName(name, dialog))) return found;
    }
    return nullptr;
}

wxDialog* Modal() {
    for (wxWindow* top : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog && dialog->IsModal()) return dialog;
    }
    return nullptr;
}

// The control asks through the prompt seam; the toolkit's presenter shows
// the form the control supplied: its captions, the model greyed while
// detection is on, Accept refused without a model, then the model stored.
TEST_F(SignatureOnScreen, PadDialogIsTheControlsOwnForm) {
    pad.Start("connected = 1\n");
    const std::string boxes = orvo::test::MakeTempFolder("boxes") + "/boxes.log";
    setenv("ORVO_MSGBOX_LOG", boxes.c_str(), 1);
    SupplyPlenvoForms();
    orvo::prompt::InstallPresenter(orvo::prompt::ShowWx);
    auto control = pad.MakeControl();
    std::string seen;
    wxTheApp->CallAfter([&] {
        for (int i = 0; i < 50 && !Modal(); ++i) PumpEvents(1);
        wxDialog* dialog = Modal();
        if (!dialog) return;
        seen += dialog->GetTitle().utf8_string();
        for (const char* name : {"optEnable", "optDisable", "lblModel", "Label3"}) {
            if (auto* window = Named<wxWindow>(name)) seen += "|" + window->GetLabel().utf8_string();
        }
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* button = dynamic_cast<wxButton*>(child)) seen += "|" + button->GetLabel().utf8_string();
        }
        auto* model = Named<wxTextCtrl>("txtModel");
        auto* disable = Named<wxRadioButton>("optDisable");
        if (!model || !disable) return;
        seen += model->IsEnabled() ? "|model enabled" : "|model greyed";
        EXPECT_TRUE(Shows("pad-dialog.png", dialog, [&](const Picture& shot) {
            return MoreThan("dark pixels of its texts", DarkPixels(shot, dialog->GetScreenRect()), 100);
        }));
        disable->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, disable->GetId());
        click.SetEventObject(disable);
        disable->GetEventHandler()->ProcessEvent(click);
        seen += model->IsEnabled() ? "|model enabled" : "|model greyed";
        auto press = [&](int id) {
            wxCommandEvent event(wxEVT_BUTTON, id);
            event.SetEventObject(dialog->FindWindow(id));
            dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(event);
        };
        press(wxID_OK);  // no model: refused, the dialog stays
        seen += Modal() == dialog ? "|stays" : "|closed";
        model->SetValue("Tablet 9");
        press(wxID_OK);
    });
    EXPECT_EQ(control->CallMethod("QuilletSetWexmoorModel", {}), orvo::com::kOk);
    orvo::prompt::InstallPresenter(nullptr);
    unsetenv("ORVO_MSGBOX_LOG");
    EXPECT_EQ(seen, std::string(kPadModelCaption) + "|Enabled|Disabled|Model*:|" + kPadModelNoneHint +
                        "|&Accept|&Cancel|model greyed|model enabled|stays");
    EXPECT_EQ(orvo::reg::GetString(orvo::reg::Hive::CurrentUser, "Software\\Orvo\\Velmora", "WexmoorModel"),
              "Tablet 9");
    EXPECT_EQ(orvo::test::ReadFile(boxes), std::string("Plenvo\t") + kPadModelNeedModel + "\nAccept\t" +
                                               kPadModelAccepted + "\n");
}

std::string Xdo(const std::vector<std::string>& args) {
    bool ok = false;
    std::string out = orvo::test::Xdotool(args, &ok);
    EXPECT_TRUE(ok) << args[0];
    return out;
}

// The pad stand-in without a script (nor a model setting) shows its LCD
// with the ACCEPT and CANCEL buttons the control lays out; a person signs
// in its signing window and touches ACCEPT, and the control saves the
// signature.
TEST_F(SignatureOnScreen, PersonSignsOnThePadWindowAndTouchesAccept) {
    pad.Start("", false);
    auto control = pad.MakeControl();
    control->SetImage(999);
    ASSERT_TRUE(control->Signature().Capture().PadShown());
    test::Drive(*control).IconMouseDown(1);
    ASSERT_TRUE(control->Signature().Capture().AcceptIcon().visible);
    PumpEvents();

    const std::string id = Xdo({"search", "--sync", "--name", "^Signature pad$"});
    ASSERT_FALSE(id.empty());
    const std::string window = id.substr(0, id.find('\n'));
    const std::string geometry = Xdo({"getwindowgeometry", "--shell", window});
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d\nY=%d", &x, &y), 2) << geometry;
    // The LCD shows at twice its size; the 4x3 signing window is rows 50 to 107.
    auto at = [&](int lcdX, int lcdY) { return std::vector<std::string>{std::to_string(x + 2 * lcdX), std::to_string(y + 2 * lcdY)}; };
    // The buttons' labels and frames (LCD 5..85 and 135..215 by 10..40),
    // nothing dark in the signing window yet.
    EXPECT_TRUE(Shows("pad-lcd.png", nullptr, [&](const Picture& lcd) {
        const int ink = DarkPixels(lcd, wxRect(x + 20, y + 120, 440, 60));
        // One signing line across the window (a line is two rows at this
        // scale), between the rules at LCD rows 47 and 110.
        int ruled = 0;
        for (int row = y + 2 * 48; row < y + 2 * 109; ++row) ruled += DrawnPixels(lcd, wxRect(x + 40, row, 400, 1)) > 100;
        return MoreThan("dark pixels of ACCEPT", DarkPixels(lcd, wxRect(x + 10, y + 20, 160, 60)), 100) +
               MoreThan("dark pixels of CANCEL", DarkPixels(lcd, wxRect(x + 270, y + 20, 160, 60)), 100) +
               (ink < 5 ? "" : "dark pixels in the signing window: " + std::to_string(ink)) +
               (ruled == 2 ? "" : "rows of signing lines: " + std::to_string(ruled));
    }));
    auto move = [&](int lcdX, int lcdY) {
        auto args = at(lcdX, lcdY);
        Xdo({"mousemove", args[0], args[1]});
        PumpEvents(2);
    };
    move(30, 90);
    Xdo({"mousedown", "1"});
    for (int i = 1; i <= 18; ++i) move(30 + i * 10, 90 - (i % 4) * 8);
    Xdo({"mouseup", "1"});
    PumpEvents();
    Screenshot("pad-surface.png");

    move(40, 20);  // ACCEPT: hot spot at (5, 10), 80 x 30
    Xdo({"click", "1"});
    ASSERT_TRUE(PumpedUntil([&] { return control->Signature().Texts().Visible(); }, "the accepted signature"));
    orvo::com::Variant text;
    control->GetProperty("StrokeString", &text);
    ASSERT_EQ(text.bstr().rfind("Base64Signature:", 0), 0u);
    EXPECT_TRUE(control->Signature().Texts().Visible());
    const Picture& saved = control->Signature().Texts().SignaturePicture().Image();
    EXPECT_GT(DarkPixels(saved, wxRect(0, 0, saved.Width(), saved.Height())), 20);
    control.reset();
    PumpEvents();
}

// The signature area of a control on a pad: the start icon blinks in,
// a click starts the capture (accept and cancel icons), the accept icon
// saves, and the saved picture shows.
TEST_F(SignatureOnScreen, PadIconsStartAndAcceptACaptureWithTheMouse) {
    pad.Start("connected = 1\nmodel = 8\nevents = 100 notify; 3000 stroke 100,300 600,100 1100,450 1900,200\n");
    auto control = pad.MakeControl();
    control->SetImage(999);
    ASSERT_EQ(control->CallMethod("SetInkSize", {orvo::com::Variant::I4(300), orvo::com::Variant::I4(100)}),
              orvo::com::kOk);
    pad.loop.Advance(200);
    ASSERT_TRUE(control->Signature().Capture().PadIcon().visible);
    SitedControl sited(control, wxPoint(60, 60), "Signature area");
    wxWindow* panel = sited.Window();
    ASSERT_NE(panel, nullptr);
    wxFrame* frame = sited.frame;

    wxUIActionSimulator sim;
    const wxPoint origin = panel->GetScreenPosition();
    sim.MouseMove(origin.x + 292, origin.y + 8);  // the start icon, top right
    PumpEvents(5);
    sim.MouseClick();
    ASSERT_TRUE(PumpedUntil([&] { return control->Signature().Capture().AcceptIcon().visible; }, "the accept icon"));
    ASSERT_TRUE(control->Signature().Capture().CancelIcon().visible);
    PumpEvents();
    // The accept icon's green check and the cancel icon's red cross.
    EXPECT_TRUE(Shows("pad-icons.png", frame, [&](const Picture& icons) {
        auto count = [&](wxRect area, uint32_t rgb) {
            int n = 0;
            for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
                for (int x = area.GetLeft(); x <= area.GetRight(); ++x) n += icons.Pixel(x, y) == rgb;
            return n;
        };
        return MoreThan("green pixels of the accept icon", count(wxRect(origin.x + 266, origin.y, 16, 16), 0x008C00), 0) +
               MoreThan("red pixels of the cancel icon", count(wxRect(origin.x + 284, origin.y, 16, 16), 0xC80000), 0);
    }));

    pad.loop.Advance(3000);  // the person signs on the pad
    sim.MouseMove(origin.x + 274, origin.y + 8);
    PumpEvents(5);
    sim.MouseClick();
    ASSERT_TRUE(PumpedUntil([&] { return !control->Signature().Capture().AcceptIcon().visible; }, "the saved signature"));
    orvo::com::Variant text;
    control->GetProperty("StrokeString", &text);
    ASSERT_EQ(text.bstr().rfind("Base64Signature:", 0), 0u);
    PumpEvents();
    EXPECT_TRUE(Shows("pad-signed.png", frame, [&](const Picture& shot) {
        return MoreThan("dark pixels of the saved signature", DarkPixels(shot, wxRect(origin, wxSize(300, 100))), 40);
    }));
}

}  // namespace
}  // namespace plenvo
