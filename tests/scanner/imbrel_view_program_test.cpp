// The page view of the running program: page keys, scrolling, the
// selection dragged with the mouse, crop, zoom bounds, autoscroll and the
// frame's placement, checked on screenshots and in the saved document.
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "imbrel_program_fixture.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/core/profile.h"
#include "support/screen_wait.h"

namespace {

using imbrel::CImbrelDoc;
using imbrel::PageImage;
using imbrel_test::ImbrelProgram;

uint32_t Mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    return h ^ (h >> 16);
}

// A 1-bit page whose pixels look random, so that any block of it is found
// in a screenshot at one place only.
PageImage PatternPage(int width, int height, uint32_t seed) {
    PageImage page = PageImage::Create(width, height, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            page.SetPixel(x, y, Mix(uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ seed * 97u) % 4 == 0);
    return page;
}

uint32_t ScreenValue(const PageImage& page, int x, int y) { return page.GetPixel(x, y) ? 0x000000 : 0xFFFFFF; }

// Where the page's pixel (px, py) is in the screenshot: the place where a
// 24 x 24 block of the page from there matches; -1, -1 when none does.
std::pair<int, int> Locate(const PageImage& shot, const PageImage& page, int px, int py) {
    for (int y = 0; y + 24 <= shot.Height(); ++y) {
        for (int x = 0; x + 24 <= shot.Width(); ++x) {
            bool match = true;
            for (int dy = 0; dy < 24 && match; ++dy)
                for (int dx = 0; dx < 24 && match; ++dx)
                    match = shot.GetPixel(x + dx, y + dy) == ScreenValue(page, px + dx, py + dy);
            if (match) return {x, y};
        }
    }
    return {-1, -1};
}

bool AllBlack(const PageImage& shot, int left, int top, int size) {
    for (int y = top; y < top + size; ++y)
        for (int x = left; x < left + size; ++x)
            if (shot.GetPixel(x, y) != 0) return false;
    return true;
}

class ImbrelView : public ImbrelProgram {
protected:
    void SetUp() override {
        ImbrelProgram::SetUp();
        WriteConfig("logging=true\n");
        document = orvo::paths::Join(orvo::test::MakeTempFolder("view"), "ward.ibd");
    }
    void MakeDocument(const std::vector<PageImage>& images) {
        CImbrelDoc doc;
        doc.baseTitle = "Ward 7";
        for (const PageImage& image : images) {
            auto page = std::make_unique<imbrel::CScannedBitmap>(100);
            page->SetImage(image);
            doc.pages.push_back(std::move(page));
        }
        ASSERT_TRUE(doc.OnSaveDocument(document));
    }
    // The first x from `from` on row y where the canvas's gray ground shows.
    static int GrayFrom(const PageImage& shot, int from, int y) {
        for (int x = from; x < shot.Width(); ++x)
            if (shot.GetPixel(x, y) == kGray) return x;
        return -1;
    }
    static constexpr uint32_t kGray = 0x808080;
    // Screenshots until `shows` holds for one (at most 10 s; a loaded
    // machine paints late); the last one taken.
    PageImage ShotWhen(const std::string& window, const std::function<bool(const PageImage&)>& shows) {
        PageImage shot;
        for (int i = 0; i < 40; ++i) {
            shot = Screenshot(window);
            if (shows(shot)) break;
            Pause("0.25");
        }
        return shot;
    }
    // Whether the program has the library loaded now.
    bool Mapped(const char* library) const {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        std::stringstream text;
        text << maps.rdbuf();
        return text.str().find(library) != std::string::npos;
    }
    std::string document;
};

TEST_F(ImbrelView, PageKeysScrollingSelectionAndCrop) {
    const PageImage big = PatternPage(1200, 900, 1), small = PatternPage(300, 200, 2);
    MakeDocument({big, small});
    ASSERT_TRUE(Start({document}));
    std::string main = FindWindow("Page 1 of 2");
    ASSERT_FALSE(main.empty()) << Trace();

    // The page at scale 100 on the canvas's top-left corner.
    PageImage shot = ShotWhen(main, [&](const PageImage& s) { return Locate(s, big, 0, 0).first >= 0; });
    auto [ox, oy] = Locate(shot, big, 0, 0);
    ASSERT_GE(ox, 0) << "the page is not on the screen";
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_EQ(shot.GetPixel(ox + x, oy + y), ScreenValue(big, x, y)) << x << "," << y;

    // Arrow keys scroll by 10 pixels, never below 0.
    struct Scroll { std::vector<std::string> keys; int x, y; };
    const Scroll scrolls[] = {
        {{"Right", "Right", "Right", "Down", "Down"}, 30, 20},
        {{"Left", "Up", "Up", "Up", "Up", "Up"}, 20, 0},
        {{"Left", "Left", "Left"}, 0, 0},
    };
    for (const Scroll& s : scrolls) {
        Keys(main, s.keys);
        shot = ShotWhen(main, [&](const PageImage& now) { return Locate(now, big, s.x, s.y) == std::make_pair(ox, oy); });
        EXPECT_EQ(Locate(shot, big, s.x, s.y), std::make_pair(ox, oy)) << s.x << "," << s.y;
    }

    // A rubber band from 20,30 to 120,90, then its bottom-right handle dragged to 150,100.
    Xdotool({"mousemove", "--window", main, std::to_string(ox + 20), std::to_string(oy + 30)});
    Xdotool({"mousedown", "1"});
    Xdotool({"mousemove", "--window", main, std::to_string(ox + 70), std::to_string(oy + 60)});
    Xdotool({"mousemove", "--window", main, std::to_string(ox + 120), std::to_string(oy + 90)});
    Xdotool({"mouseup", "1"});
    shot = ShotWhen(main, [&](const PageImage& s) { return AllBlack(s, ox + 113, oy + 83, 7); });
    EXPECT_TRUE(AllBlack(shot, ox + 20, oy + 30, 7)) << "top-left handle";
    EXPECT_TRUE(AllBlack(shot, ox + 113, oy + 83, 7)) << "bottom-right handle";
    Xdotool({"mousemove", "--window", main, std::to_string(ox + 116), std::to_string(oy + 86)});
    Xdotool({"mousedown", "1"});
    Xdotool({"mousemove", "--window", main, std::to_string(ox + 130), std::to_string(oy + 90)});
    Xdotool({"mousemove", "--window", main, std::to_string(ox + 146), std::to_string(oy + 96)});
    Xdotool({"mouseup", "1"});
    shot = ShotWhen(main, [&](const PageImage& s) { return AllBlack(s, ox + 143, oy + 93, 7); });
    EXPECT_TRUE(AllBlack(shot, ox + 143, oy + 93, 7)) << "moved bottom-right handle";

    // Crop leaves exactly the selected pixels on the gray ground (a loaded
    // document is never marked modified, so the screen is where it shows).
    Keys(main, {"ctrl+c"});
    shot = ShotWhen(main, [&](const PageImage& s) { return GrayFrom(s, ox, oy + 5) == ox + 130; });
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 130; ++x) ASSERT_EQ(shot.GetPixel(ox + x, oy + y), ScreenValue(big, 20 + x, 30 + y)) << x << "," << y;
    EXPECT_EQ(GrayFrom(shot, ox, oy + 5), ox + 130);
    EXPECT_EQ(shot.GetPixel(ox + 5, oy + 70), kGray);

    // Page keys.
    struct Move { const char* key; const char* title; };
    for (Move m : {Move{"Next", "Page 2 of 2"}, Move{"Home", "Page 1 of 2"}, Move{"End", "Page 2 of 2"},
                   Move{"Prior", "Page 1 of 2"}, Move{"Next", "Page 2 of 2"}}) {
        Keys(main, {m.key});
        EXPECT_FALSE(FindWindow(m.title, 5000).empty()) << m.key;
    }

    // Reduce stops at 20 and Enlarge at 200 (Edit menu by its mnemonics):
    // the 300 x 200 page shows 60 x 40, then 600 x 400 pixels.
    struct Zoom { const char* letter; int presses, width, height; };
    for (Zoom z : {Zoom{"d", 6, 60, 40}, Zoom{"e", 10, 600, 400}}) {
        for (int i = 0; i < z.presses; ++i) Keys(main, {"alt+e", z.letter, "Escape"});
        shot = ShotWhen(main, [&](const PageImage& s) { return GrayFrom(s, ox, oy + 2) == ox + z.width; });
        EXPECT_EQ(GrayFrom(shot, ox, oy + 2), ox + z.width) << z.letter;
        EXPECT_NE(shot.GetPixel(ox + 2, oy + z.height - 1), kGray) << z.letter;
        EXPECT_EQ(shot.GetPixel(ox + 2, oy + z.height), kGray) << z.letter;
    }
}

TEST_F(ImbrelView, DraggingPastTheEdgeAutoscrolls) {
    const PageImage big = PatternPage(1600, 700, 3);
    MakeDocument({big});
    ASSERT_TRUE(Start({document}));
    std::string main = FindWindow("Page 1 of 1");
    ASSERT_FALSE(main.empty()) << Trace();
    auto [ox, oy] = Locate(ShotWhen(main, [&](const PageImage& s) { return Locate(s, big, 0, 0).first >= 0; }), big, 0, 0);
    ASSERT_GE(ox, 0);
    std::string geometry;
    orvo::test::RunProgram({"/usr/bin/xdotool", "getwindowgeometry", main}, &geometry);
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("Geometry: ") + 10, "%dx%d", &width, &height), 2);

    // Hold the new rectangle's corner past the window's right edge for a while.
    const int edge = width + 5;
    Xdotool({"mousemove", "--window", main, std::to_string(ox + 50), std::to_string(oy + 50)});
    Xdotool({"mousedown", "1"});
    Xdotool({"mousemove", "--window", main, std::to_string(ox + 200), std::to_string(oy + 120)});
    Xdotool({"mousemove", "--window", main, std::to_string(edge), std::to_string(oy + 150)});
    // Held until the view has scrolled (a loaded machine delays the timer).
    bool scrolled = false;
    for (int i = 0; i < 60 && !scrolled; ++i) {
        Pause("0.25");
        PageImage now = Screenshot(main);
        for (int y = 0; y < 24 && !scrolled; ++y)
            for (int x = 0; x < 24 && !scrolled; ++x) scrolled = now.GetPixel(ox + x, oy + y) != ScreenValue(big, x, y);
    }
    Xdotool({"mouseup", "1"});
    EXPECT_TRUE(scrolled);
    Keys(main, {"ctrl+c"});
    // Back to the left edge: the crop starts at the rectangle's fixed corner.
    std::vector<std::string> left(100, "Left");
    left.insert(left.begin(), {"key", "--clearmodifiers"});
    Xdotool(left);
    PageImage shot = ShotWhen(main, [&](const PageImage& s) { return s.GetPixel(ox + 5, oy + 100) == kGray && s.GetPixel(ox, oy) == ScreenValue(big, 50, 50) && s.GetPixel(ox + 1, oy) == ScreenValue(big, 51, 50); });
    const int shown = std::min(width - ox, 300);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < shown; ++x) ASSERT_EQ(shot.GetPixel(ox + x, oy + y), ScreenValue(big, 50 + x, 50 + y)) << x << "," << y;
    EXPECT_EQ(shot.GetPixel(ox + 5, oy + 100), kGray);
    // At a fifth of the size the whole width shows: without scrolling the
    // rectangle would have ended under the mouse; each tick adds 10 pixels.
    for (int i = 0; i < 4; ++i) Keys(main, {"alt+e", "d", "Escape"});
    shot = ShotWhen(main, [&](const PageImage& s) {
        const int at = GrayFrom(s, ox, oy + 2);
        return at > ox && at - ox <= 1600 / 5;
    });
    const int reduced = GrayFrom(shot, ox, oy + 2) - ox;
    EXPECT_GE(reduced * 5 + 4, edge - ox - 50 + 10) << reduced;
    EXPECT_NE(Trace().find("CImbrelView::AdjustRect\n"), std::string::npos);
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

Geometry WindowGeometry(const std::string& window) {
    std::string out;
    orvo::test::RunProgram({"/usr/bin/xdotool", "getwindowgeometry", window}, &out);
    Geometry g;
    size_t at = out.find("Position: ");
    if (at != std::string::npos) std::sscanf(out.c_str() + at + 10, "%d,%d", &g.x, &g.y);
    at = out.find("Geometry: ");
    if (at != std::string::npos) std::sscanf(out.c_str() + at + 10, "%dx%d", &g.width, &g.height);
    return g;
}

// The window's geometry once it is `wanted` (at most 5 s), else the last one read.
Geometry GeometryWhen(const std::string& window, const Geometry& wanted) {
    Geometry g;
    for (int i = 0; i < 25 && !(g == wanted); ++i) {
        if (i) orvo::test::RunProgram({"/bin/sleep", "0.2"});
        g = WindowGeometry(window);
    }
    return g;
}

TEST_F(ImbrelView, FrameReopensWhereItWasClosed) {
    MakeDocument({PatternPage(200, 100, 4)});
    using imbrel::WriteProfileInt;
    for (auto [name, value] : std::vector<std::pair<const char*, int>>{
             {"showCmd", 1}, {"NormalLeft", 100}, {"NormalTop", 80}, {"NormalRight", 900}, {"NormalBottom", 700},
             {"PosSaved", 1}})
        WriteProfileInt("WindowPos", name, value);
    ASSERT_TRUE(Start({document}));
    std::string main = FindWindow("Page 1 of 1");
    ASSERT_FALSE(main.empty()) << Trace();
    EXPECT_EQ(GeometryWhen(main, {100, 80, 800, 620}), (Geometry{100, 80, 800, 620}));

    Xdotool({"windowmove", "--sync", main, "150", "120"});
    Xdotool({"windowsize", "--sync", main, "700", "500"});
    GeometryWhen(main, {150, 120, 700, 500});
    Keys(main, {"alt+f", "x"});
    ASSERT_EQ(orvo::process::Wait(pid, 30000).status, orvo::process::WaitStatus::Exited);
    pid = -1;
    struct Value { const char* name; int value; };
    for (Value v : {Value{"showCmd", 1}, Value{"NormalLeft", 150}, Value{"NormalTop", 120}, Value{"NormalRight", 850},
                    Value{"NormalBottom", 620}, Value{"PosSaved", 1}})
        EXPECT_EQ(imbrel::GetProfileInt("WindowPos", v.name, -1), v.value) << v.name;

    ASSERT_TRUE(Start({document}));
    main = FindWindow("Page 1 of 1");
    ASSERT_FALSE(main.empty());
    EXPECT_EQ(GeometryWhen(main, {150, 120, 700, 500}), (Geometry{150, 120, 700, 500}));
}

// What only scanning, printing, compound files and the automation server's
// type-library digest need is opened when a command first asks for it: a
// flat document opens without any of it.
TEST_F(ImbrelView, ScanningPrintingAndCompoundFileLibrariesWaitUntilAskedFor) {
    MakeDocument({PatternPage(200, 100, 4)});  // a page: no scan at start
    ASSERT_TRUE(Start({document}));
    const std::string main = FindWindow("Page 1 of 1");
    ASSERT_FALSE(main.empty()) << Trace();
    for (const char* library : {"libsane.so", "libcups.so", "libgsf-1.so", "libcrypto.so"}) EXPECT_FALSE(Mapped(library)) << library;
    // The File menu asks SANE whether "Select source" can be offered.
    Keys(main, {"alt+f"});
    EXPECT_TRUE(orvo::test::SeenWithin([&] { return Mapped("libsane.so") ? "" : "SANE is not loaded"; }, 30000));
    Keys(main, {"Escape"});
}

// A new document's first scan opens SANE alone: its page comes without the
// printing and compound-file libraries.
TEST_F(ImbrelView, FirstScanOfANewDocumentOpensNeitherPrintingNorCompoundFiles) {
    ASSERT_TRUE(Start({"-c=1", "-s=2", "-d=100"}));
    const std::string dialog = FindWindow("^Page Properties$");
    ASSERT_FALSE(dialog.empty()) << Trace();
    Keys(dialog, {"Return"});
    EXPECT_FALSE(FindWindow("^Untitled - Page 1 of 1 - Imbrel$").empty()) << Trace();
    EXPECT_TRUE(Mapped("libsane.so"));
    for (const char* library : {"libcups.so", "libgsf-1.so"}) EXPECT_FALSE(Mapped(library)) << library;
}

}  // namespace
