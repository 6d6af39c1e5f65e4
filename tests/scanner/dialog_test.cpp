// imbrel's dialogs in this process, on the display the suite runs under.
#include <gtest/gtest.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>

#include "scanner/core/imbrel_app.h"
#include "scanner/ui/page_prop_dlg.h"
#include "support/test_env.h"
#include "support/wx_toolkit.h"

namespace imbrel {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment = orvo::test::StartWxToolkit("scanner_dialog_tests");

TEST(PagePropertiesDialog, OnePageNumberBoxWhoseArrowsChangeIt) {
    orvo::test::ResetTestEnvironment();
    TheApp().Reset();
    PagePropModel model(4, "", 1);  // four pages: the new ones go to 1 to 5
    CPagePropDlg dialog(nullptr, model, {"test:0"}, 1);
    // The page number (edit 1000 with spin 1001) is typed into one box.
    int boxes = 0;
    for (int id : {1000, 1001}) boxes += dynamic_cast<wxTextEntry*>(dialog.FindWindow(id)) != nullptr;
    EXPECT_EQ(boxes, 1);
    auto* number = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1000));
    auto* arrows = dynamic_cast<wxSpinButton*>(dialog.FindWindow(1001));
    ASSERT_TRUE(number && arrows);
    EXPECT_EQ(number->GetValue(), "5");
    EXPECT_EQ(std::make_pair(arrows->GetMin(), arrows->GetMax()), std::make_pair(1, 5));
    // The arrows write the box; what is typed moves the arrows.
    wxSpinEvent down(wxEVT_SPIN, 1001);
    down.SetEventObject(arrows);
    down.SetPosition(3);
    arrows->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(number->GetValue(), "3");
    number->SetValue("2");
    EXPECT_EQ(arrows->GetValue(), 2);
}

}  // namespace
}  // namespace imbrel
