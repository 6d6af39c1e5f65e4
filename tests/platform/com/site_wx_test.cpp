// The toolkit's site and canvas, and the toolkit's prompt dialogs, on a
// real display (xvfb-run): the control's drawing reaches the window, real
// clicks and the toolkit's key events reach the control in its terms, the
// extender moves, hides and disables the window, and prompts show dialogs
// unless the run is unattended.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "platform/com/control.h"
#include "platform/com/wx/wx_canvas.h"
#include "platform/com/wx/wx_site.h"
#include "platform/winapi/prompts.h"
#include "platform/ui/wx_prompts.h"
#include "support/test_env.h"
#include "support/wx_toolkit.h"

namespace orvo::com {
namespace {

// Registered during static initialisation so the toolkit starts once for the whole test binary.
// The variable is kept only for that side effect.
[[maybe_unused]] ::testing::Environment* const g_environment = orvo::test::StartWxToolkit("com_wx_tests");

using orvo::test::PumpEvents;

// Red all over, a blue 20x20 square at (10, 10), a black line along row 40.
class PaintedControl : public Control {
public:
    const std::string& ClassId() const override {
        static const std::string id = "{00000000-0000-0000-0000-0000000000BB}";
        return id;
    }
    void OnDraw(Canvas& canvas, const Rect& bounds) override {
        canvas.FillRect(bounds, "red");
        canvas.SetPen(Rgb(0, 0, 255), 1);
        canvas.SetBrush(Rgb(0, 0, 255));
        canvas.Rectangle(Rect{10, 10, 30, 30});
        canvas.SetPen(Rgb(0, 0, 0), 3);
        canvas.Line(Point{0, 40}, Point{bounds.right, 40});
        canvas.DrawBitmap(Bitmap::Filled(2, 2, Rgb(0, 255, 0)), Rect{50, 10, 60, 20});
    }
    bool OnMouse(const MouseEvent& event) override {
        mice.push_back(event);
        return true;
    }
    bool OnKey(const KeyEvent& event) override {
        keys.push_back(event);
        // Leaves key downs unclaimed; the tests only look at what was recorded.
        return event.kind != KeyEvent::Kind::Down;
    }
    std::vector<MouseEvent> mice;
    std::vector<KeyEvent> keys;
};

// Owns a 400x300 frame with a panel that serves as the sites' parent. The destructor destroys the
// frame and pumps events so that its deferred deletion finishes before the next test.
struct Frame {
    Frame() {
        frame = new wxFrame(nullptr, wxID_ANY, "site", wxPoint(0, 0), wxSize(400, 300));
        body = new wxPanel(frame);
        frame->Show();
        frame->Raise();
        // The events are pumped so the frame is shown and raised before any site attaches to it.
        PumpEvents();
    }
    ~Frame() {
        frame->Destroy();
        PumpEvents(5);
    }
    wxFrame* frame;
    wxPanel* body;
};

TEST(WxSite, TheControlsDrawingIsWhatTheWindowShows) {
    ASSERT_TRUE(orvo::test::WxToolkit::Started()) << "no display: run under xvfb-run";
    Frame frame;
    WxControlSite site(frame.body);
    auto control = std::make_shared<PaintedControl>();
    // The bounds from (20, 30) to (120, 90) must give a child window at (20, 30) of size 100x60.
    site.Attach(control, Rect{20, 30, 120, 90});
    PumpEvents();
    ASSERT_NE(site.GetWindow(), nullptr);
    EXPECT_EQ(site.GetWindow()->GetPosition(), wxPoint(20, 30));
    EXPECT_EQ(site.GetWindow()->GetSize(), wxSize(100, 60));
    // Window() is the same window as GetWindow(), seen as void*, and the control sees it as its
    // container window.
    EXPECT_EQ(site.Window(), static_cast<void*>(site.GetWindow()));
    EXPECT_EQ(control->ContainerWindow(), site.Window());

    const wxImage shot = site.Snapshot().ConvertToImage();
    // The snapshot is in window coordinates. (2, 2) is background, (20, 20) is inside the square,
    // (80, 40) is on the line, (55, 15) is inside the bitmap, and (95, 55) is background near the
    // far corner.
    struct Probe {
        int x, y;
        int r, g, b;
    } probes[] = {
        {2, 2, 255, 0, 0}, {20, 20, 0, 0, 255}, {80, 40, 0, 0, 0}, {55, 15, 0, 255, 0}, {95, 55, 255, 0, 0},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(shot.GetRed(p.x, p.y), p.r) << p.x << "," << p.y;
        EXPECT_EQ(shot.GetGreen(p.x, p.y), p.g) << p.x << "," << p.y;
        EXPECT_EQ(shot.GetBlue(p.x, p.y), p.b) << p.x << "," << p.y;
    }
}

TEST(WxSite, RealClicksReachTheControlInItsCoordinates) {
    ASSERT_TRUE(orvo::test::WxToolkit::Started()) << "no display: run under xvfb-run";
    Frame frame;
    WxControlSite site(frame.body);
    auto control = std::make_shared<PaintedControl>();
    site.Attach(control, Rect{20, 30, 120, 90});
    PumpEvents();
    wxUIActionSimulator input;
    // Client point (15, 25) arrives as (15, 25) even though the control sits at (20, 30), so mouse
    // events are given in the control's own coordinates.
    input.MouseMove(site.GetWindow()->ClientToScreen(wxPoint(15, 25)));
    PumpEvents();
    input.MouseClick(wxMOUSE_BTN_RIGHT);
    PumpEvents();
    bool sawPress = false;
    // Moves and releases may also be recorded; only the presses are checked.
    for (const MouseEvent& event : control->mice) {
        if (event.kind != MouseEvent::Kind::Down) continue;
        sawPress = true;
        EXPECT_EQ(event.button, kButtonRight);
        EXPECT_EQ(event.at.x, 15);
        EXPECT_EQ(event.at.y, 25);
    }
    EXPECT_TRUE(sawPress);

    // Disabled through the extender: the window is disabled and nothing arrives.
    ASSERT_EQ(site.Extender().PutProperty("Enabled", Variant::Bool(false)), kOk);
    EXPECT_FALSE(site.GetWindow()->IsEnabled());
    control->mice.clear();
    input.MouseClick(wxMOUSE_BTN_LEFT);
    PumpEvents();
    for (const MouseEvent& event : control->mice) EXPECT_NE(event.kind, MouseEvent::Kind::Down);
}

// The pointer leaving the control's window reaches it as a leave, without
// a button; back inside, moves arrive again.
TEST(WxSite, ThePointerLeavingTheWindowReachesTheControl) {
    ASSERT_TRUE(orvo::test::WxToolkit::Started()) << "no display: run under xvfb-run";
    Frame frame;
    WxControlSite site(frame.body);
    auto control = std::make_shared<PaintedControl>();
    site.Attach(control, Rect{20, 30, 120, 90});
    PumpEvents();
    wxUIActionSimulator input;
    // (50, 30) is inside the 100-wide window, and (150, 30) is outside it but still over the
    // frame's panel.
    input.MouseMove(site.GetWindow()->ClientToScreen(wxPoint(50, 30)));
    PumpEvents();
    input.MouseMove(site.GetWindow()->ClientToScreen(wxPoint(150, 30)));  // beside it, in the frame
    PumpEvents();
    auto left = [&] {
        return std::count_if(control->mice.begin(), control->mice.end(),
                             [](const MouseEvent& event) { return event.kind == MouseEvent::Kind::Leave; });
    };
    // Exactly one Leave, and it carries no button.
    EXPECT_EQ(left(), 1);
    for (const MouseEvent& event : control->mice) {
        if (event.kind == MouseEvent::Kind::Leave) {
            EXPECT_EQ(event.button, 0);
        }
    }
    control->mice.clear();
    // Moving back inside delivers events again and brings no new Leave.
    input.MouseMove(site.GetWindow()->ClientToScreen(wxPoint(60, 20)));
    PumpEvents();
    EXPECT_FALSE(control->mice.empty());
    EXPECT_EQ(left(), 0);
}

TEST(WxSite, ToolkitKeysArriveAsVirtualKeys) {
    ASSERT_TRUE(orvo::test::WxToolkit::Started()) << "no display: run under xvfb-run";
    struct Case {
        int wx;
        int ours;
    } cases[] = {
        {'a', 'A'},           {'Q', 'Q'},          {'7', '7'},         {WXK_RETURN, kKeyReturn},
        {WXK_NUMPAD_ENTER, kKeyReturn}, {WXK_LEFT, kKeyLeft}, {WXK_DOWN, kKeyDown}, {WXK_F5, kKeyF1 + 4},
        {WXK_DELETE, kKeyDelete}, {WXK_ESCAPE, kKeyEscape}, {WXK_PAGEDOWN, kKeyPageDown}, {WXK_NONE, 0},
    };
    // Lowercase letters map to uppercase, numpad Enter maps to Return, F5 maps to kKeyF1 + 4 (the
    // function keys are consecutive), and WXK_NONE maps to 0.
    for (const Case& c : cases) EXPECT_EQ(KeyCodeFromWx(c.wx), c.ours) << c.wx;

    Frame frame;
    WxControlSite site(frame.body);
    auto control = std::make_shared<PaintedControl>();
    site.Attach(control, Rect{0, 0, 50, 50});
    // These events are built by hand and handed straight to the window's handler, without the X
    // server. ProcessEvent runs synchronously, so no pump is needed before checking.
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_LEFT;
    down.m_shiftDown = true;
    site.GetWindow()->GetEventHandler()->ProcessEvent(down);
    wxKeyEvent typed(wxEVT_CHAR);
    typed.m_keyCode = 'x';
    typed.m_uniChar = 'x';
    site.GetWindow()->GetEventHandler()->ProcessEvent(typed);
    ASSERT_EQ(control->keys.size(), 2u);
    EXPECT_EQ(control->keys[0].kind, KeyEvent::Kind::Down);
    EXPECT_EQ(control->keys[0].keyCode, kKeyLeft);
    // Shift held on the toolkit event arrives as kShiftKey in the control's shift field.
    EXPECT_EQ(control->keys[0].shift, kShiftKey);
    EXPECT_EQ(control->keys[1].kind, KeyEvent::Kind::Char);
    EXPECT_EQ(control->keys[1].character, uint32_t('x'));
}

TEST(WxSite, ExtenderAndRequestsMoveHideAndResizeTheWindow) {
    ASSERT_TRUE(orvo::test::WxToolkit::Started()) << "no display: run under xvfb-run";
    Frame frame;
    auto control = std::make_shared<PaintedControl>();
    {
        WxControlSite site(frame.body);
        site.Attach(control, Rect{0, 0, 50, 50});
        // Left moves the window to x 40; Height 70 resizes it while the width stays 50.
        ASSERT_EQ(site.Extender().PutProperty("Left", Variant::I4(40)), kOk);
        ASSERT_EQ(site.Extender().PutProperty("Height", Variant::I4(70)), kOk);
        EXPECT_EQ(site.GetWindow()->GetPosition(), wxPoint(40, 0));
        EXPECT_EQ(site.GetWindow()->GetSize(), wxSize(50, 70));
        // A request from the control resizes both the toolkit window and the control's bounds.
        EXPECT_TRUE(control->RequestSize(90, 20));
        EXPECT_EQ(site.GetWindow()->GetSize(), wxSize(90, 20));
        EXPECT_EQ(control->Bounds().Width(), 90);
        ASSERT_EQ(site.Extender().PutProperty("Visible", Variant::Bool(false)), kOk);
        EXPECT_FALSE(site.GetWindow()->IsShown());
        // A scripted chooser answers menus instead of a real one.
        site.menuChooser = [](const std::vector<MenuItem>& menu, Point) { return FindMenuCommand(menu, "B"); };
        EXPECT_EQ(control->PopupMenu({{"A", 1}, {"B", 2}}, Point{1, 1}), 2);
    }
    // The site's end took its window and left the control without a site.
    PumpEvents(5);
    EXPECT_EQ(frame.body->GetChildren().GetCount(), 0u);
    EXPECT_EQ(control->ClientSite(), nullptr);

    // A parent that goes first leaves the site with no window, and no crash.
    auto* parent = new wxPanel(frame.frame);
    // The parent is destroyed while the site still lives. The site must then report no window,
    // answer false to a focus request, answer 0 for a menu, and ignore invalidation.
    WxControlSite orphan(parent);
    orphan.Attach(control, Rect{0, 0, 10, 10});
    parent->Destroy();
    PumpEvents(5);
    EXPECT_EQ(orphan.GetWindow(), nullptr);
    orphan.Invalidate(nullptr);
    EXPECT_FALSE(orphan.RequestFocus());
    EXPECT_EQ(orphan.PopupMenu({{"A", 1}}, Point{}), 0);
}

// Answers the next modal dialog as a person would: fills its first text
// field (when given) and presses `button`.
void AnswerNextDialog(const wxString& text, int button) {
    // Polls every 50 ms until a modal dialog exists; ticks before then do nothing. When one is
    // found, it stops, fills the first text field it reaches (depth first) when the text is not
    // empty, and sends a button event with the given id. Deletion waits for CallAfter, as in the
    // menu test.
    auto* timer = new wxTimer;
    timer->Bind(wxEVT_TIMER, [timer, text, button](wxTimerEvent&) {
        for (wxWindow* top : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(top);
            if (!dialog || !dialog->IsModal()) continue;
            timer->Stop();
            // Held in a std::function so that the lambda can call itself recursively.
            std::function<wxTextCtrl*(wxWindow*)> findText = [&](wxWindow* w) -> wxTextCtrl* {
                if (auto* t = dynamic_cast<wxTextCtrl*>(w)) return t;
                for (wxWindow* child : w->GetChildren()) {
                    if (wxTextCtrl* t = findText(child)) return t;
                }
                return nullptr;
            };
            if (!text.empty()) {
                if (wxTextCtrl* field = findText(dialog)) field->SetValue(text);
            }
            wxCommandEvent press(wxEVT_BUTTON, button);
            // The event's object is the dialog's child whose id is the button id.
            press.SetEventObject(dialog->FindWindow(button));
            dialog->GetEventHandler()->ProcessEvent(press);
            wxTheApp->CallAfter([timer] { delete timer; });
            return;
        }
    });
    timer->Start(50);
}

TEST(WxPrompts, UnscriptedPromptsShowDialogsWithADisplay) {
    ASSERT_TRUE(orvo::test::WxToolkit::Started()) << "no display: run under xvfb-run";
    // Both variables are cleared so that neither the unattended log nor scripted answers apply;
    // every prompt then reaches the wx presenter.
    orvo::test::ResetTestEnvironment();
    unsetenv("ORVO_PROMPT_LOG");
    unsetenv("ORVO_PROMPT_ANSWERS");
    prompt::InstallWxPresenter();

    AnswerNextDialog("typed", wxID_OK);
    EXPECT_EQ(prompt::InputBox("Caption", "Question?", "offered"), std::optional<std::string>("typed"));
    // OK with an empty field answer keeps the offered text, and Cancel gives nullopt whatever was
    // typed.
    AnswerNextDialog("", wxID_OK);
    EXPECT_EQ(prompt::InputBox("Caption", "Question?", "offered"), std::optional<std::string>("offered"));
    AnswerNextDialog("ignored", wxID_CANCEL);
    EXPECT_EQ(prompt::InputBox("Caption", "Question?"), std::nullopt);
    AnswerNextDialog("", wxID_OK);
    // OK without any change keeps the offered choice, index 2.
    EXPECT_EQ(prompt::Choose("Pick", "Which?", {"a", "b", "c"}, 2), 2);
    AnswerNextDialog("changed", wxID_OK);
    // The first text field belongs to Host, so only Host changes and Port keeps "21".
    auto form = prompt::Form("Form", {{"Host", "h"}, {"Port", "21"}});
    ASSERT_TRUE(form);
    EXPECT_EQ((*form)["Host"], "changed");
    EXPECT_EQ((*form)["Port"], "21");

    // Scripted answers still come first and show nothing.
    prompt::SetScriptedAnswers({"scripted"});
    // No dialog answer is queued here, so this passes only because the scripted answer is used and
    // no dialog is shown.
    EXPECT_EQ(prompt::InputBox("Caption", "Question?"), std::optional<std::string>("scripted"));

    // An unattended run shows nothing: the prompt counts as cancelled.
    const std::string log = orvo::test::TestRoot() + "/prompts.log";
    // With ORVO_PROMPT_LOG set, no dialog appears: the prompt answers nullopt and its question is
    // written to that log.
    setenv("ORVO_PROMPT_LOG", log.c_str(), 1);
    EXPECT_EQ(prompt::InputBox("Caption", "Unattended?"), std::nullopt);
    unsetenv("ORVO_PROMPT_LOG");
    EXPECT_NE(orvo::test::ReadFile(log).find("Unattended?"), std::string::npos);
    // Replaces the wx presenter with an empty one, so later tests do not show dialogs.
    prompt::InstallPresenter({});
}

}  // namespace
}  // namespace orvo::com
