// imbrel's dialogs and document in this process, on the display the suite
// runs under.
#include <gtest/gtest.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/uiaction.h>

#include "platform/helpers/paths.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/view_model.h"
#include "scanner/ui/image_adj_dlg.h"
#include "scanner/ui/imbrel_document.h"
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

std::unique_ptr<CScannedBitmap> GrayPage(int brightness = 0) {
    auto page = std::make_unique<CScannedBitmap>(100);
    page->colour = 1;
    page->SetImage(PageImage::Create(40, 30, 8));
    page->brightness = brightness;
    return page;
}

// Save As hands the chosen name to OnSaveDocument; every Save after it
// writes that file again without asking (with no document template, a
// Save that asked would fail here instead of opening the file dialog).
TEST(ImbrelDocumentSave, SaveAfterSaveAsWritesTheNamedFile) {
    const std::string root = orvo::test::ResetTestEnvironment();
    TheApp().Reset();
    const std::string path = orvo::paths::Join(root, "two-pages.ibd");
    ImbrelDocument doc;
    doc.Core().pages.push_back(GrayPage());
    doc.Modify(true);
    ASSERT_TRUE(doc.OnSaveDocument(path));  // what Save As does with the name
    EXPECT_FALSE(doc.IsModified());
    CImbrelDoc saved;
    ASSERT_TRUE(saved.OnOpenDocument(path));
    EXPECT_EQ(saved.pages.size(), 1u);

    doc.Core().pages.push_back(GrayPage());  // scanned again
    doc.Modify(true);
    EXPECT_TRUE(doc.Save());
    EXPECT_FALSE(doc.IsModified());
    CImbrelDoc again;
    ASSERT_TRUE(again.OnOpenDocument(path));
    EXPECT_EQ(again.pages.size(), 2u);
}

// A real key on the slider of the Adjust dialog, which is open modally:
// the brightness edit shows where the slider went, OK applies it.
TEST(AdjustImageDialog, PageKeysMoveTheSliderByItsPageSize) {
    struct Case {
        const char* name;
        int from;
        int key;
        int to;
    };
    const Case cases[] = {
        {"PgDn from 20", 20, WXK_PAGEDOWN, 120},  {"PgDn from -90", -90, WXK_PAGEDOWN, 10},
        {"PgUp from 20", 20, WXK_PAGEUP, -80},    {"PgDn near the end", 950, WXK_PAGEDOWN, 1000},
        {"PgUp near the start", -950, WXK_PAGEUP, -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvo::test::ResetTestEnvironment();
        TheApp().Reset();
        CImbrelDoc doc;
        doc.pages.push_back(GrayPage(c.from));
        CImbrelViewModel view(doc);
        std::string shown;
        wxTheApp->CallAfter([&] {
            auto* slider = dynamic_cast<wxSlider*>(wxWindow::FindWindowById(1002));
            auto* edit = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(1013));
            auto* ok = wxWindow::FindWindowById(wxID_OK, slider ? wxGetTopLevelParent(slider) : nullptr);
            if (!slider || !edit || !ok) return;
            wxWindow* dialog = wxGetTopLevelParent(slider);
            orvo::test::PumpUntil([dialog] { return dialog->IsShownOnScreen(); });
            // Keys go to the window that has the display's focus.
            dialog->Raise();
            slider->SetFocus();
            wxUIActionSimulator sim;
            if (orvo::test::PumpUntil([slider] { return slider->HasFocus(); })) {
                sim.Char(c.key);
                orvo::test::PumpUntil([&] { return edit->GetValue() != std::to_string(c.from); });
                orvo::test::PumpEvents(5);  // a second move would show by now
            }
            shown = edit->GetValue().utf8_string();
            wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
            press.SetEventObject(ok);
            ok->GetEventHandler()->ProcessEvent(press);
        });
        OnAdjust(nullptr, doc, view, [] {});
        EXPECT_EQ(shown, std::to_string(c.to));
        EXPECT_EQ(doc.pages[0]->brightness, c.to);
    }
}

}  // namespace
}  // namespace imbrel
