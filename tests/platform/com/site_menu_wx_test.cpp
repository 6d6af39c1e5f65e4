// A popup menu the wx site shows for real (no chooser): chosen with the
// keyboard through the X server, or dismissed.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <memory>
#include <vector>

#include "platform/com/control.h"
#include "platform/com/wx/wx_site.h"
#include "support/wx_toolkit.h"

namespace orvo::com {
namespace {

// Overrides only ClassId; every other behaviour, PopupMenu included, comes from the base Control
// and therefore goes through whatever site it is attached to.
class MenuControl : public Control {
public:
    const std::string& ClassId() const override {
        static const std::string id = "{00000000-0000-0000-0000-0000000000CC}";
        return id;
    }
};

// Presses `keys` one after another once the menu is up.
void PressLater(std::vector<int> keys) {
    // The timer owns itself. It is deleted through CallAfter after it stops, not inside its own
    // handler, because that would destroy the object whose handler is still running. The lambda is
    // not mutable, so its captured copies are const; the counter lives behind a shared_ptr so that
    // each tick can advance it.
    auto* timer = new wxTimer;
    auto step = std::make_shared<size_t>(0);
    timer->Bind(wxEVT_TIMER, [timer, keys, step](wxTimerEvent&) {
        wxUIActionSimulator input;
        if (*step < keys.size()) {
            input.Char(keys[(*step)++]);
            return;
        }
        timer->Stop();
        wxTheApp->CallAfter([timer] { delete timer; });
    });
    // With ticks every 150 ms, three keys land at about 150, 300 and 450 ms and the timer is freed
    // at about 600 ms. The first delay gives PopupMenu time to show the menu and enter its modal
    // loop before any key is sent.
    timer->Start(150);
}

TEST(WxSiteMenu, ARealPopupMenuAnswersTheChosenCommandOrNothing) {
    ASSERT_TRUE(orvo::test::WxToolkit::Started()) << "no display: run under xvfb-run";
    auto* frame = new wxFrame(nullptr, wxID_ANY, "menu", wxPoint(0, 0), wxSize(300, 200));
    auto* body = new wxPanel(frame);
    frame->Show();
    frame->Raise();
    orvo::test::PumpEvents();
    auto control = std::make_shared<MenuControl>();
    {
        WxControlSite site(body);
        site.Attach(control, Rect{0, 0, 200, 150});
        // The fields are name, command, checked and enabled: "-" is a separator, "Second" is
        // checked and "Off" is disabled.
        const std::vector<MenuItem> menu = {{"First", 5}, {"-"}, {"Second", 6, true}, {"Off", 7, false, false}};
        // Two Down presses and Return are expected to land on "Second", so the keyboard skips the
        // separator and the answer is its command, 6.
        PressLater({WXK_DOWN, WXK_DOWN, WXK_RETURN});
        // PopupMenu blocks until the menu closes, so the timer's keys are handled inside this
        // call.
        EXPECT_EQ(control->PopupMenu(menu, Point{10, 10}), 6);
        // Escape dismisses the menu, and a dismissed menu answers 0, the same as no choice at all.
        PressLater({WXK_ESCAPE});
        EXPECT_EQ(control->PopupMenu(menu, Point{10, 10}), 0);
    }
    // The site's scope has already ended here, so it went away while its parent panel still
    // existed.
    frame->Destroy();
}

// A command entry is a plain toolkit item; only checkable or checked
// entries get a check box.
TEST(WxSiteMenu, OnlyCheckableEntriesShowACheckBox) {
    ASSERT_TRUE(orvo::test::WxToolkit::Started()) << "no display: run under xvfb-run";
    // Setting checkable on its own makes an entry that can be checked but is not checked.
    MenuItem checkable("Marked", 3);
    checkable.checkable = true;
    const std::vector<MenuItem> menu = {{"Plain", 1}, {"Checked", 2, true}, checkable,
                                        {"Sub", 0, false, true, {{"Inner", 4}}}};
    std::vector<int> commands;
    std::unique_ptr<wxMenu> built(BuildWxMenu(menu, &commands));
    // Every command is collected in build order, the submenu's inner 4 included. The "Sub" header
    // contributes nothing.
    EXPECT_EQ(commands, (std::vector<int>{1, 2, 3, 4}));
    // The submenu counts as one top-level entry.
    ASSERT_EQ(built->GetMenuItemCount(), 4u);
    EXPECT_FALSE(built->FindItemByPosition(0)->IsCheckable());
    EXPECT_TRUE(built->FindItemByPosition(1)->IsCheckable());
    EXPECT_TRUE(built->FindItemByPosition(1)->IsChecked());
    EXPECT_TRUE(built->FindItemByPosition(2)->IsCheckable());
    EXPECT_FALSE(built->FindItemByPosition(2)->IsChecked());
    // Entries inside a submenu follow the same rule: a plain command gets no check box.
    EXPECT_FALSE(built->FindItemByPosition(3)->GetSubMenu()->FindItemByPosition(0)->IsCheckable());
}

}  // namespace
}  // namespace orvo::com
