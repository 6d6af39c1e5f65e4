/*
 * Checks the page document and its view model: page navigation and deletion, zoom, crop, rotate
 * and adjustments, and the status-pane texts. It also covers the choice of temporary folder,
 * window placement and default zoom kept in the profile, the adjust dialog's model and the
 * embedded server item. The fixture sends message-box texts to boxes.log through ORVO_MSGBOX_LOG
 * and starts with no scripted answers. A test that scripts answers sets ORVO_MSGBOX_ANSWERS and
 * calls ResetScriptedAnswers, and the answers are then used in order. AddPages builds 8-bit gray
 * pages whose pixels depend on the page index, so crops and copies can be checked pixel by pixel.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/winapi/efs.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/core/temp_folder.h"
#include "scanner/core/view_model.h"
#include "support/test_env.h"

namespace imbrel {
namespace {

class View : public ::testing::Test {
protected:
    // The scripted answers are reset after the variable is cleared, so answers left by an earlier
    // test are not used.
    void SetUp() override {
        root = orvo::test::ResetTestEnvironment();
        TheApp().Reset();
        boxes = orvo::paths::Join(root, "boxes.log");
        setenv("ORVO_MSGBOX_LOG", boxes.c_str(), 1);
        unsetenv("ORVO_MSGBOX_ANSWERS");
        orvo::msgbox::ResetScriptedAnswers();
    }
    void TearDown() override {
        unsetenv("ORVO_MSGBOX_LOG");
        unsetenv("ORVO_MSGBOX_ANSWERS");
        TheApp().Reset();
    }
    // Pixel (x, y) of page i is (3x + 5y + i) mod 256, and each page's type is set to its index.
    static void AddPages(CImbrelDoc& doc, int n, int w = 40, int h = 60) {
        for (int i = 0; i < n; ++i) {
            auto page = std::make_unique<CScannedBitmap>(100);
            PageImage image = PageImage::Create(w, h, 8);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) image.SetPixel(x, y, uint32_t((x * 3 + y * 5 + i) % 256));
            page->SetImage(std::move(image));
            page->type = i;
            doc.pages.push_back(std::move(page));
        }
    }
    std::string root, boxes;
};

// CropRectInImage divides a selection in view pixels by scale/100. At 50%, {10,20,110,70} becomes
// {20,40,220,140}; at 200% it is halved; at 60%, 6,12,30,42 become 10,20,50,70. The zoom steps
// are: 100 goes up to 120 and down to 80, 180 goes up to 200, 200 stays 200, and 30 goes up to 50
// and down to 20. Below 40 the reduced scale is floored at 20.
TEST(ViewArithmetic, CropRectangleAndScaleSteps) {
    struct Case { PageRect sel; int height, scale; PageRect image; };
    const Case cases[] = {
        {{10, 20, 110, 70}, 600, 50, {20, 40, 220, 140}},
        {{0, 0, 40, 60}, 60, 100, {0, 0, 40, 60}},
        {{20, 40, 60, 100}, 100, 200, {10, 20, 30, 50}},
        {{6, 12, 30, 42}, 100, 60, {10, 20, 50, 70}},
    };
    for (const auto& c : cases) EXPECT_EQ(CropRectInImage(c.sel, c.height, c.scale), c.image) << c.scale;
    struct Step { int from, up, down; };
    for (Step s : {Step{100, 120, 80}, Step{180, 200, 160}, Step{200, 200, 180}, Step{30, 50, 20}, Step{40, 60, 20},
                   Step{20, 40, 20}})
        EXPECT_TRUE(EnlargedScale(s.from) == s.up && ReducedScale(s.from) == s.down) << s.from;
}

// With three pages, Next and Last are off on the last page, and Prev and First are off on the
// first. Moving past either end does nothing. Delete is disabled once readOnlyAfterLoad is set.
TEST_F(View, PageCommandsAndTheirEnableRules) {
    CImbrelDoc doc;
    AddPages(doc, 3);
    struct Case { int current; bool next, prev, first, last; };
    for (Case c : {Case{0, true, false, false, true}, Case{1, true, true, true, true}, Case{2, false, true, true, false}}) {
        doc.currentPage = c.current;
        EXPECT_EQ(doc.CanPageNext(), c.next) << c.current;
        EXPECT_EQ(doc.CanPrevPage(), c.prev) << c.current;
        EXPECT_EQ(doc.CanPageFirst(), c.first) << c.current;
        EXPECT_EQ(doc.CanPageLast(), c.last) << c.current;
    }
    doc.currentPage = 0;
    doc.OnPageLast();
    EXPECT_EQ(doc.currentPage, 2);
    doc.OnPageNext();  // beyond the end: nothing
    EXPECT_EQ(doc.currentPage, 2);
    doc.OnPrevPage();
    EXPECT_EQ(doc.currentPage, 1);
    doc.OnPageFirst();
    EXPECT_EQ(doc.currentPage, 0);
    EXPECT_TRUE(doc.CanDelete());
    doc.readOnlyAfterLoad = 1;
    EXPECT_FALSE(doc.CanDelete());
}

// The answers "cancel,ok" make the first delete do nothing and return false, and the second delete
// go ahead. The message numbers pages from 1, so index 4 is "page 5". The current page then moves
// to the new last page, 3. The scan callback runs only when the last remaining page is deleted.
TEST_F(View, DeleteAsksAndMovesTheCurrentPage) {
    CImbrelDoc doc;
    AddPages(doc, 5);
    doc.currentPage = 4;
    setenv("ORVO_MSGBOX_ANSWERS", "cancel,ok", 1);
    orvo::msgbox::ResetScriptedAnswers();
    int scans = 0;
    EXPECT_FALSE(doc.OnDelete([&] { ++scans; }));
    EXPECT_EQ(doc.pages.size(), 5u);
    EXPECT_TRUE(doc.OnDelete([&] { ++scans; }));
    EXPECT_EQ(doc.pages.size(), 4u);
    EXPECT_EQ(doc.currentPage, 3);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(scans, 0);
    EXPECT_NE(orvo::test::ReadFile(boxes).find("Are you sure you want to delete page 5?"), std::string::npos);

    CImbrelDoc single;
    AddPages(single, 1);
    setenv("ORVO_MSGBOX_ANSWERS", "ok", 1);
    orvo::msgbox::ResetScriptedAnswers();
    TheApp().EnableLogging(orvo::paths::Join(root, "t.log"));  // asked even with logging on
    EXPECT_TRUE(single.OnDelete([&] { ++scans; }));
    EXPECT_TRUE(single.pages.empty());
    EXPECT_EQ(scans, 1);
}

// LoadPage returns true only when something changed. Changing the scale, then enlarging or
// reducing, clamps at 200 and 20, disables the command at that limit and marks the document
// modified.
TEST_F(View, ZoomRotateCropAndAdjust) {
    CImbrelDoc doc;
    AddPages(doc, 1, 400, 600);
    CImbrelViewModel view(doc);
    ASSERT_TRUE(view.LoadPage(false));
    EXPECT_FALSE(view.LoadPage(false));  // nothing changed
    EXPECT_EQ(view.ImagePaneText(), "400x600 8-bit gray");
    EXPECT_EQ(view.ZoomPaneText(), "100%");

    doc.pages[0]->displayScale = 180;
    view.LoadPage(false);
    view.OnEnlarge();
    EXPECT_EQ(doc.pages[0]->displayScale, 200);
    EXPECT_FALSE(view.CanEnlarge());
    doc.pages[0]->displayScale = 30;
    view.LoadPage(false);
    view.OnReduce();
    EXPECT_EQ(view.Scale(), 20);
    EXPECT_FALSE(view.CanReduce());
    EXPECT_TRUE(doc.IsModified());

    doc.pages[0]->displayScale = 50;
    view.LoadPage(false);
    // The selection is normalised. At 50%, cropping takes image pixels {20,40,220,140}, giving 200
    // by 100, and clears the page's selection.
    view.SetSelectionFromDrag({110, 70, 10, 20}, 0, 0);  // dragged right to left, bottom to top
    EXPECT_EQ(view.selection, (PageRect{10, 20, 110, 70}));
    ASSERT_TRUE(view.CanCrop());
    PageImage before = doc.pages[0]->content.Copy();
    view.OnCrop();
    const PageImage after = doc.pages[0]->content.Copy();
    ASSERT_EQ(after.Width(), 200);
    ASSERT_EQ(after.Height(), 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(after.GetPixel(x, y), before.GetPixel(20 + x, 40 + y));
    EXPECT_TRUE(doc.pages[0]->selection.IsEmpty());
    EXPECT_FALSE(view.CanCrop());

    // A selection is clipped to the page as displayed. The cropped 200 by 100 image at 50% shows
    // as 100 by 50.
    view.SetSelectionFromDrag({-5, -5, 5000, 5000}, 0, 0);  // clipped to the scaled image
    EXPECT_EQ(view.selection, (PageRect{0, 0, 100, 50}));
    // The size worker is awaited and its results applied, so the compressed size is known before
    // rotating; rotating must leave it unchanged.
    doc.SizeWorkerResults()->WaitIdle();
    doc.ApplySizeResults();
    int32_t size = doc.pages[0]->compressedSize;
    view.OnRotate();
    EXPECT_EQ(doc.pages[0]->content.Copy().Width(), 100);
    EXPECT_EQ(view.selection, (PageRect{0, 0, 100, 50}));  // rotate keeps the selection and the size
    EXPECT_EQ(doc.pages[0]->compressedSize, size);

    // A brightness of 100 raises each displayed pixel by 25, capped at 255; the stored content
    // keeps its values.
    view.ApplyAdjustments(100, 0, 0);
    EXPECT_EQ(doc.pages[0]->brightness, 100);
    EXPECT_EQ(view.DisplayImage().GetPixel(0, 0), std::min(255u, doc.pages[0]->content.Copy().GetPixel(0, 0) + 25));
}

// While any page's compressed size is 0, the pane keeps its last text, even after another page's
// size changes. Once all sizes are known it shows 7 and a total of 10.
TEST_F(View, SizePaneKeepsItsTextWhileASizeIsUnknown) {
    CImbrelDoc doc;
    AddPages(doc, 2);
    CImbrelViewModel view(doc);
    view.LoadPage(true);
    doc.pages[0]->compressedSize = 100;
    doc.pages[1]->compressedSize = 50;
    EXPECT_EQ(view.SizePaneText(), "Size page: 100 total: 150");
    doc.pages[1]->compressedSize = 0;
    doc.pages[0]->compressedSize = 7;
    EXPECT_EQ(view.SizePaneText(), "Size page: 100 total: 150");
    doc.pages[1]->compressedSize = 3;
    EXPECT_EQ(view.SizePaneText(), "Size page: 7 total: 10");
}

// FindTempPath uses profile/orvo/host/ubl/XTD when all three parts are usable. Otherwise it uses
// the document's folder with XTD. With no document folder it uses C:\Orvo, mapped, with XTD. A
// host that contains a separator or a ubl of ".." is not used for the profile path. Without
// USERPROFILE, the home folder takes its place. Every result must exist after the call.
TEST_F(View, TempFolderRules) {
    std::string profile = orvo::paths::Join(root, "profile");
    std::string docFolder = orvo::test::MakeTempFolder("docs");
    std::string cOrvo = orvo::paths::MapWindowsPath("C:\\Orvo");
    struct Case {
        const char* name;
        bool withProfile;
        std::string host, ubl, documentPath, expected;
    };
    const Case cases[] = {
        {"profile, host and ubl", true, "north", "7", docFolder + "/a.ibd", profile + "/orvo/north/7/XTD"},
        {"only the host", true, "north", "", docFolder + "/a.ibd", docFolder + "/XTD"},
        {"no document", true, "north", "", "", cOrvo + "/XTD"},
        // Without the variable the profile is the home folder, as the environment reads it.
        {"no profile variable", false, "north", "7", "", orvo::paths::HomeFolder() + "/orvo/north/7/XTD"},
        {"host with a separator", true, "../../etc", "7", docFolder + "/a.ibd", docFolder + "/XTD"},
        {"ubl with dots", true, "north", "..", "", cOrvo + "/XTD"},
        {"document without a folder", true, "", "", "a.ibd", cOrvo + "/XTD"},
    };
    for (const auto& c : cases) {
        TheApp().Reset();
        if (c.withProfile)
            setenv("USERPROFILE", profile.c_str(), 1);
        else
            unsetenv("USERPROFILE");
        TheApp().hostName = c.host;
        TheApp().ublValue = c.ubl;
        TheApp().documentPath = c.documentPath;
        std::string result = FindTempPath();
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_TRUE(orvo::test::FileExists(result)) << c.name;
    }
    // Levels made here are private and marked encrypted; existing ones are left alone.
    for (const std::string& level : {profile + "/orvo", profile + "/orvo/north", profile + "/orvo/north/7",
                                     profile + "/orvo/north/7/XTD"})
        EXPECT_TRUE(orvo::efs::IsEncrypted(level)) << level;
    EXPECT_FALSE(orvo::efs::IsEncrypted(docFolder));
    EXPECT_FALSE(orvo::test::FileExists(root + "/etc/XTD"));
}

}  // namespace
}  // namespace imbrel

#include "scanner/core/options_model.h"
#include "scanner/core/profile.h"
#include "scanner/core/window_placement.h"

namespace imbrel {
namespace {

// With nothing saved, no placement loads, and the start command is 5. A normal placement loads
// back as 5 and a maximized one as 3. Saving sets PosSaved to 1, and clearing it makes the load
// return nothing again.
TEST_F(View, WindowPlacementValues) {
    EXPECT_FALSE(LoadWindowPlacement().has_value());  // no "WindowPos": the system's default
    EXPECT_EQ(StartupShowCommand(std::nullopt), 5);
    struct Case { WindowPlacement saved; int show; };
    const Case cases[] = {
        {{kShowNormal, -1, -1, -8, -8, 100, 80, 900, 700}, 5},
        {{kShowMaximized, 0, 0, 0, 0, 10, 20, 610, 420}, 3},
    };
    for (const auto& c : cases) {
        SaveWindowPlacement(c.saved);
        auto loaded = LoadWindowPlacement();
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(*loaded, c.saved);
        EXPECT_EQ(StartupShowCommand(loaded), c.show);
        EXPECT_EQ(GetProfileInt("WindowPos", "PosSaved", 0), 1);
    }
    WriteProfileInt("WindowPos", "PosSaved", 0);
    EXPECT_FALSE(LoadWindowPlacement().has_value());
}

// The default zoom is entry 4, and 70 is not in the list. Applying entry 60 stores 60 in the
// document and in the "Settings" profile key. Pages already loaded keep 100, while a page read
// from a stored stream takes 60. An index of -1 changes nothing.
TEST_F(View, OptionsSetTheZoomOfPagesLoadedLater) {
    CImbrelDoc doc;
    EXPECT_EQ(ZoomEntryIndex(doc.defaultZoom), 4);
    EXPECT_EQ(ZoomEntryIndex(70), -1);
    AddPages(doc, 1);
    ApplyOptions(doc, ZoomEntryIndex(60));
    EXPECT_EQ(doc.defaultZoom, 60);
    EXPECT_EQ(GetProfileInt("Settings", "Default Zoom", 0), 60);
    EXPECT_EQ(doc.pages[0]->displayScale, 100);  // pages already there keep their scale
    doc.baseTitle = "t";
    std::string stream = doc.StoreStream();
    CImbrelDoc next;
    next.LoadStream(stream);
    EXPECT_EQ(next.pages[0]->displayScale, 60);
    ApplyOptions(doc, -1);
    EXPECT_EQ(doc.defaultZoom, 60);
}

}  // namespace
}  // namespace imbrel

#include "scanner/core/image_adj_model.h"

namespace imbrel {
namespace {

// ParseAdjustment accepts only a whole integer from -1000 to 1000; empty text, letters and
// trailing characters fail. The model starts with {10,20,30} and preview off. Edits enable Apply
// and Reset but show nothing. Turning preview on shows the pending values and turns Apply off.
// Turning it off shows the opening values but keeps the edits. Cancel brings back the opening
// values.
TEST(ImageAdjust, EditRangeAndDialogRules) {
    struct Case { const char* text; bool ok; int value; };
    for (Case c : {Case{"0", true, 0}, Case{"-1000", true, -1000}, Case{"1000", true, 1000}, Case{"1500", false, 0},
                   Case{"abc", false, 0}, Case{"", false, 0}, Case{"12x", false, 0}}) {
        int v = 0;
        EXPECT_EQ(ParseAdjustment(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    std::vector<Adjustments> shown;
    ImageAdjModel model({10, 20, 30}, false, [&](const Adjustments& a) { shown.push_back(a); });
    model.EditsChanged({50, 20, 30});
    EXPECT_TRUE(model.applyEnabled);
    EXPECT_TRUE(model.resetEnabled);
    EXPECT_TRUE(shown.empty());  // no preview: nothing shown yet
    model.SetPreview(true);      // pending values are shown at once
    EXPECT_EQ(shown.back(), (Adjustments{50, 20, 30}));
    EXPECT_FALSE(model.applyEnabled);
    model.EditsChanged({60, 20, 30});
    EXPECT_EQ(shown.back(), (Adjustments{60, 20, 30}));
    model.SetPreview(false);     // the page as it was, the edits kept
    EXPECT_EQ(shown.back(), (Adjustments{10, 20, 30}));
    EXPECT_EQ(model.values, (Adjustments{60, 20, 30}));
    EXPECT_TRUE(model.applyEnabled);
    model.Reset();
    EXPECT_FALSE(model.resetEnabled);
    model.EditsChanged({1, 2, 3});
    model.Cancel();
    EXPECT_EQ(model.values, (Adjustments{10, 20, 30}));
}

// With all three flags true, the values go to every page and the sharpness becomes the document's
// default. Sizes are recomputed in the background and are positive once applied. With the first
// flag false, the opening values go back to the current page only, and the default is unchanged.
// Afterwards the test waits for the size worker to go idle before the document goes out of scope.
TEST_F(View, AdjustAppliesToPagesAndDefaults) {
    CImbrelDoc doc;
    AddPages(doc, 3);
    doc.currentPage = 1;
    CImbrelViewModel view(doc);
    view.LoadPage(true);
    FinishAdjust(doc, view, {100, 200, 300}, true, true, true);
    for (const auto& page : doc.pages) EXPECT_EQ(page->contrast, 200);
    EXPECT_EQ(doc.defaultSharpness, 300);
    EXPECT_TRUE(doc.IsModified());
    doc.SizeWorkerResults()->WaitIdle();
    doc.ApplySizeResults();
    for (const auto& page : doc.pages) EXPECT_GT(page->compressedSize, 0);

    // Cancel: the opening values go back to the current page only; the
    // document still counts as modified.
    doc.SetModifiedFlag(false);
    FinishAdjust(doc, view, {0, 0, 0}, false, true, true);
    EXPECT_EQ(doc.pages[1]->contrast, 0);
    EXPECT_EQ(doc.pages[0]->contrast, 200);
    EXPECT_EQ(doc.defaultSharpness, 300);
    EXPECT_TRUE(doc.IsModified());
    doc.SizeWorkerResults()->WaitIdle();
}

}  // namespace
}  // namespace imbrel

#include "scanner/core/server_item.h"

namespace imbrel {
namespace {

// For the content aspect the extent is 3000 by 3000, and for aspect 4 there is none. The drawn
// picture uses the same window extent. The item built with true stores nothing. Saving writes a
// storage with a "Contents" stream that begins with the title and the page count. Loading that
// storage into another document restores both.
TEST_F(View, ServerItemExtentPictureAndStorage) {
    CImbrelDoc doc;
    doc.baseTitle = "Embedded";
    AddPages(doc, 2);
    CImbrelSrvrItem item(doc);
    EXPECT_EQ(item.OnGetExtent(kAspectContent), (ItemExtent{3000, 3000}));
    EXPECT_FALSE(item.OnGetExtent(4).has_value());
    ItemPicture picture = item.OnDraw();
    EXPECT_EQ(picture.windowExtent, (ItemExtent{3000, 3000}));
    EXPECT_EQ(CImbrelSrvrItem(doc, true).Store(), "");

    std::string storage = orvo::paths::Join(root, "object.stg");
    ASSERT_TRUE(item.SaveToStorage(storage));
    std::string listing;
    ASSERT_EQ(orvo::test::RunProgram({"gsf", "list", storage}, &listing), 0);
    EXPECT_NE(listing.find("Contents"), std::string::npos);
    std::string contents;
    ASSERT_EQ(orvo::test::RunProgram({"gsf", "cat", storage, "Contents"}, &contents), 0);
    EXPECT_EQ(contents.rfind("Embedded\n2\n", 0), 0u);

    CImbrelDoc other;
    CImbrelSrvrItem reader(other);
    ASSERT_TRUE(reader.LoadFromStorage(storage));
    EXPECT_EQ(other.pages.size(), 2u);
    EXPECT_EQ(other.baseTitle, "Embedded");
}

}  // namespace
}  // namespace imbrel
