/*
 * Tests for marker placement on a page and for the canvas menus. A Fixture links MarkerSettings, a
 * 200-pixel PageCanvas and a counting Host into one Markers object. Clicks and SetMarkers text
 * both become drawing-record lines on the canvas and colon-separated records in MarkerString, and
 * the tests check the two against each other. Along the way they cover label advance, clamping of
 * out-of-range values, memory use, delimiters, the two-click line and menu check marks.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "controls/formimage/logic/markers.h"
#include "controls/formimage/logic/menus.h"
#include "support/address_peak.h"

namespace plenvo {
namespace {

// Counts each callback so tests can check how many change events, yields and questions a call
// caused; the answer given to AskClearMarks can be set per test.
class Host : public MarkerHost {
public:
    void MarkerChanged() override { ++changes; }
    void Repaint() override {}
    // Post-decrement uses up one poll per call: with loadingPolls = 3 it reports loading three
    // times (3, 2, 1), then 0 and below report false for good.
    bool PictureLoading() override { return loadingPolls-- > 0; }
    void YieldToEvents() override { ++yields; }
    bool AskClearMarks() override { ++questions; return answer; }
    int changes = 0;
    int loadingPolls = 0;
    int yields = 0;
    int questions = 0;
    bool answer = true;
};

// Markers is declared last, so settings, canvas and host are fully built before its constructor
// receives their addresses.
struct Fixture {
    Fixture() : markers(&settings, &canvas, &host) {
        canvas.SetPicture(Picture(200, 200));
        // The clean copy is what ClearMarkers puts back (see ClearRestoresTheCleanPage).
        canvas.SaveCleanCopy();
    }
    // Click takes the position from the last MouseMove, so the move must come first.
    void ClickAt(int x, int y) {
        markers.MouseMove(x, y);
        markers.Click();
    }
    MarkerSettings settings;
    PageCanvas canvas;
    Host host;
    Markers markers;
};

// rfind(prefix, 0) == 0 is a starts-with test against each drawing line.
bool RecordHas(const PageCanvas& canvas, const std::string& prefix) {
    for (const auto& line : canvas.Record()) {
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Fields of a record are x,y : line end (-1,-1 when not a line) : size : shape : color : fill :
// label; the defaults give size 4, shape 1 (circle), black, filled, automatic letters "AZ".
TEST(Markers, ClickWithDefaultsDrawsFilledBlackCircleWithWhiteLetter) {
    Fixture f;
    f.ClickAt(1200, 800);
    EXPECT_EQ(f.settings.MarkerString, "1200,800:-1,-1:4:1:0:True:AZ|");
    EXPECT_EQ(f.settings.CircleRadius, 100);
    EXPECT_EQ(f.host.changes, 1);
    EXPECT_TRUE(RecordHas(f.canvas, "circle 1200,800 r=100 color=0 width=2 fill=0"));
    EXPECT_TRUE(RecordHas(f.canvas, "text "));
    const std::string text = f.canvas.Record().back();
    // 16777215 is 0xFFFFFF, the white label on the black disc.
    EXPECT_NE(text.find("color=16777215 font=\"Arial\" size=8 \"A\""), std::string::npos) << text;
    // Solid black at the circle's centre pixel area (the label is white but
    // smaller than the circle: a point inside the ring but off the letter).
    EXPECT_EQ(f.canvas.Image().Pixel(80 - 5, 53), 0u);
    // The page is 15 units per pixel here: (1200, 800) lands on pixel (80, 53), and radius 100 is
    // about 6.7 px, so 10 px to the right falls outside the circle.
    EXPECT_EQ(f.canvas.Image().Pixel(80 + 10, 53), 0xFFFFFFu);  // outside the radius of 6.7 px
}

TEST(Markers, AutomaticLettersRunThroughLettersAndDigits) {
    char letter = 'A';
    std::string seen;
    for (int i = 0; i < 64; ++i) {
        seen += letter;
        // Wraps after '9' back to 'A', a cycle of 62 symbols, so 64 steps end in "AB".
        letter = Markers::AfterLetter(letter);
    }
    EXPECT_EQ(seen, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789AB");
    EXPECT_EQ(Markers::AfterNumber("9"), "10");
    EXPECT_EQ(Markers::AfterNumber("199"), "200");
}

TEST(Markers, LabelsAdvanceAndClearStartsAgain) {
    Fixture f;
    // "19" selects automatic numbers (the menu shows it as Auto [1-9]); two clicks use 1 and 2, so
    // 3 is next.
    f.settings.CurrentLabel = "19";
    f.ClickAt(100, 100);
    f.ClickAt(200, 200);
    EXPECT_EQ(f.markers.NextAutoNumber(), "3");
    f.markers.ClearMarkers();
    EXPECT_EQ(f.markers.NextAutoNumber(), "1");
    EXPECT_EQ(f.markers.NextAutoLetter(), 'A');
    EXPECT_EQ(f.settings.MarkerString, "");
    // Two clicks plus one clear give three change events.
    EXPECT_EQ(f.host.changes, 3);
}

struct SetCase {
    const char* name;
    const char* text;
    const char* expected;  // MarkerString afterwards
    int events;            // onmarkerchange: clear + each marker + the end
    const char* figure;    // a line the drawing record must hold ("" none)
};

class SetMarkersTable : public ::testing::TestWithParam<SetCase> {};

// After any rebuild LineStart is back at the origin, so no half-made line carries over.
TEST_P(SetMarkersTable, RebuildsTextEventsAndDrawing) {
    const SetCase& c = GetParam();
    Fixture f;
    f.markers.SetMarkers(c.text);
    EXPECT_EQ(f.settings.MarkerString, c.expected);
    EXPECT_EQ(f.host.changes, c.events);
    if (*c.figure) {
        EXPECT_TRUE(RecordHas(f.canvas, c.figure)) << c.figure;
    }
    EXPECT_EQ(f.markers.LineStart(), Point{});
}

// Unreadable or missing fields take the previous record's values; shape 0 stores fill as False;
// fractions round half to even (2.5 gives 2, 3.5 gives 4); shape 7 writes no record and raises
// only the clear and end events. In MissingFields, the size 4 square at (40, 50) spans ±75, giving
// -35..115 by -25..125.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetMarkersTable,
    ::testing::Values(
        SetCase{"OutlineSquare", "100,100:-1,-1:4:2:0:False:XY|", "100,100:-1,-1:4:2:0:False:XY|", 3,
                "box 25,25-175,175 color=0 width=2 outline"},
        SetCase{"Line", "10,20:300,400:4:3:0:True:|", "10,20:300,400:4:3:0:True:|", 3,
                "line 10,20-300,400 color=0 width=2"},
        SetCase{"RedCircleAuto", "1200,800:-1,-1:4:1:255:True:AZ|", "1200,800:-1,-1:4:1:255:True:AZ|", 3,
                "circle 1200,800 r=100 color=255"},
        SetCase{"NoShapeForcesOutline", "50,60:-1,-1:3:0:0:True:Q|", "50,60:-1,-1:3:0:0:False:Q|", 3, "text "},
        SetCase{"TwoRecords", "1,2:-1,-1:4:1:0:True:AZ|3,4:-1,-1:2:2:0:True:19|",
                "1,2:-1,-1:4:1:0:True:AZ|3,4:-1,-1:2:2:0:True:19|", 4, "box -34,-34-41,41"},
        SetCase{"TailWithoutDelimiterIsARecord", "1,2:-1,-1:4:1:0:True:AZ|3,4:-1,-1:4:1:0:True:AZ",
                "1,2:-1,-1:4:1:0:True:AZ|3,4:-1,-1:4:1:0:True:AZ|", 4, "circle 3,4"},
        SetCase{"UnreadableNumbersKeepPrevious", "10,20:-1,-1:4:1:0:True:AZ|x,30:-1,-1:size:1:0:True:AZ|",
                "10,20:-1,-1:4:1:0:True:AZ|10,30:-1,-1:4:1:0:True:AZ|", 4, "circle 10,30"},
        SetCase{"MissingFieldsKeepPrevious", "10,20:-1,-1:4:2:255:False:XY|40,50|",
                "10,20:-1,-1:4:2:255:False:XY|40,50:-1,-1:4:2:255:False:XY|", 4, "box -35,-25-115,125 color=255"},
        SetCase{"FillTextIgnoresCase", "5,5:-1,-1:4:1:0:tRuE:|", "5,5:-1,-1:4:1:0:True:|", 3, "circle 5,5"},
        SetCase{"FractionsRoundHalfEven", "2.5,3.5:-1,-1:4:1:0:True:|", "2,4:-1,-1:4:1:0:True:|", 3, "circle 2,4"},
        SetCase{"UnknownShapeDrawsNothing", "5,5:-1,-1:4:7:0:True:|", "", 2, ""},
        // Positions and sizes no page can show are held at the page's limit.
        SetCase{"HugeCircle", "2147483647,-2147483648:-1,-1:2147483647:1:0:True:AZ|",
                "1200000,-1200000:-1,-1:2147483647:1:0:True:AZ|", 3, "circle 1200000,-1200000 r=1200000"},
        SetCase{"HugeSquare", "-2147483648,2147483647:-1,-1:2147483647:2:0:True:|",
                "-1200000,1200000:-1,-1:2147483647:2:0:True:|", 3, "box -1200000,600000-0,1200000"},
        SetCase{"HugeLine", "2147483647,2147483647:-2147483648,0:2147483647:3:0:True:|",
                "1200000,1200000:-1200000,0:2147483647:3:0:True:|", 3, "line 1200000,1200000--1200000,0 color=0 width=20000"}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

// Coordinates of ±1e12 are held to ±1200000, and a radius from an INT32_MAX size times 32767 is
// held at kFarthest. The stored size keeps its full value.
TEST(Markers, ScriptValuesBeyondThePageAreHeldAtItsLimit) {
    Fixture f;
    f.settings.SizeMultiplier = 32767;
    f.settings.CurrentSize = INT32_MAX;
    f.settings.CurrentLabel = "AZ";
    f.markers.MouseMove(1e12, -1e12);
    f.markers.Click();
    EXPECT_EQ(f.settings.CircleRadius, Markers::kFarthest);
    EXPECT_EQ(f.settings.MarkerString, "1200000,-1200000:-1,-1:2147483647:1:0:True:AZ|");
    f.settings.CurrentShape = kShapeSquare;
    // With a NaN square size the box shrinks to the clamped point (-1200000, 5) itself.
    f.settings.SquareMod = std::nan("");
    f.markers.MouseMove(-1e300, 5);
    f.markers.Click();
    EXPECT_TRUE(RecordHas(f.canvas, "box -1200000,5--1200000,5")) << f.canvas.Record().back();
}

struct LabelCase {
    const char* text;
    const char* drawn;  // the label's line in the drawing record
};

// A label is no larger than the page it is drawn on (200 pixels: 150
// points), whatever size its marker asks for, and is centred at that size.
TEST(Markers, LabelsAreHeldWithinThePage) {
    // Sizes map to points as 4 → 8 and 75 → 150; larger requests stay at 150 and negative ones at
    // -150, the page's 150 points.
    const LabelCase cases[] = {
        {"1500,1500:-1,-1:4:0:0:False:W|", "font=\"Arial\" size=8 \"W\""},
        {"1500,1500:-1,-1:75:0:0:False:W|", "font=\"Arial\" size=150 \"W\""},
        {"1500,1500:-1,-1:5700:0:0:False:W|", "font=\"Arial\" size=150 \"W\""},
        {"1500,1500:-1,-1:2147483647:0:0:False:W|", "font=\"Arial\" size=150 \"W\""},
        {"1500,1500:-1,-1:-5700:0:0:False:W|", "font=\"Arial\" size=-150 \"W\""},
    };
    // A fresh Fixture per case, so each label is the last drawing line.
    for (const LabelCase& c : cases) {
        Fixture f;
        f.markers.SetMarkers(c.text);
        const std::string drawn = f.canvas.Record().back();
        EXPECT_NE(drawn.find(c.drawn), std::string::npos) << c.text << ": " << drawn;
        // Centred on (100, 100) pixels: its left edge no farther out than
        // half a page-wide letter.
        const int left = std::stoi(drawn.substr(drawn.find(' ') + 1));
        // The centre is 1500 units and a page-wide letter is 3000 units (200 px × 15), so the left
        // edge must not pass 1500 - 3000.
        EXPECT_GE(left, 1500 - 3000) << drawn;
    }
}

// A hundred labels of a hundred sizes, each as large as a good part of the
// page, leave nothing of their sizes behind: letters kept for each size
// would take a megabyte apiece.
TEST(Markers, LabelsOfManySizesLeaveNoMemoryBehind) {
    // A 1500-pixel page; 11250 units is its centre pixel 750.
    Fixture f;
    f.canvas.SetPicture(Picture(1500, 1500));
    f.canvas.SaveCleanCopy();
    std::string text;
    // One hundred records with sizes 300 to 399, each its own label size.
    for (int size = 300; size < 400; ++size) text += "11250,11250:-1,-1:" + std::to_string(size) + ":0:0:False:AZ|";
    const long peak = orvo::test::AddressPeakKilobytes([&] { f.markers.SetMarkers(text); });
    EXPECT_GE(peak, 0);
    // The peak must stay under 32 MB, well below the hundred megabytes that a cached set of
    // letters per size would need.
    EXPECT_LT(peak, 32 * 1024);
    f.markers.SetMarkers(text);
    EXPECT_EQ(f.settings.MarkerString, text);
    EXPECT_EQ(f.canvas.Image().Pixel(750, 750), 0u);  // the letters' ink at the page's centre
}

// Empty text raises no event at all; the count stays at the click's one.
TEST(Markers, EmptyTextChangesNothing) {
    Fixture f;
    f.ClickAt(100, 100);
    const std::string before = f.settings.MarkerString;
    f.markers.SetMarkers("");
    EXPECT_EQ(f.settings.MarkerString, before);
    EXPECT_EQ(f.host.changes, 1);
}

// Every empty piece is one more record of the values read so far (none: all
// zero); a page's text of a million of them is read in one pass (the figure
// is in bench/formimage).
TEST(Markers, EveryEmptyPieceIsARecordEvenAMillionOfThem) {
    Fixture f;
    constexpr size_t kPieces = 1000000;
    // Each '|' ends an empty piece, and each empty piece becomes an all-zero record, so the text
    // grows to a million records.
    f.markers.SetMarkers(std::string(kPieces, '|'));
    const std::string record = "0,0:-1,-1:0:0:0:False:|";
    ASSERT_EQ(f.settings.MarkerString.size(), kPieces * record.size());
    EXPECT_EQ(f.settings.MarkerString.substr(0, record.size()), record);
    EXPECT_EQ(f.settings.MarkerString.substr(f.settings.MarkerString.size() - record.size()), record);
    // One clear event, one per record, and one end event.
    EXPECT_EQ(f.host.changes, static_cast<int>(kPieces) + 2);
    // A trailing delimiter adds no empty last piece: "a||b|" gives three pieces.
    EXPECT_EQ(SplitAtDelimiter("a||b|", "|"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(SplitAtDelimiter("ab", ""), (std::vector<std::string>{"", ""}));
}

TEST(Markers, OtherDelimitersAndLongerOnes) {
    Fixture f;
    // The custom delimiters govern both reading the text and writing MarkerString.
    f.settings.DELIM1 = ";";
    f.settings.DELIM2 = "#";
    f.markers.SetMarkers("7,8;-1,-1;4;1;0;True;AZ#");
    EXPECT_EQ(f.settings.MarkerString, "7,8;-1,-1;4;1;0;True;AZ#");
    // A two-character record delimiter leaves its second character in front
    // of the next record, where it spoils only the x of that record; the
    // lone "|" left at the end is read as one more record.
    Fixture g;
    g.settings.DELIM2 = "||";
    // Per the comment above, the leftover '|' makes the second x unreadable, so it keeps 7 from
    // the first record.
    g.markers.SetMarkers("7,8:-1,-1:4:1:0:True:AZ||9,10:-1,-1:4:1:0:True:AZ||");
    EXPECT_EQ(g.settings.MarkerString, "7,8:-1,-1:4:1:0:True:AZ||7,10:-1,-1:4:1:0:True:AZ||7,10:-1,-1:4:1:0:True:AZ||");
}

TEST(Markers, SetMarkersWaitsForThePageDownload) {
    Fixture f;
    // Three polls report the page still loading, so SetMarkers yields three times before it reads
    // the text.
    f.host.loadingPolls = 3;
    f.markers.SetMarkers("1,1:-1,-1:4:1:0:True:|");
    EXPECT_EQ(f.host.yields, 3);
    EXPECT_EQ(f.settings.MarkerString, "1,1:-1,-1:4:1:0:True:|");
}

TEST(Markers, LineTakesTwoClicksAndFollowsTheMouse) {
    Fixture f;
    f.settings.CurrentShape = kShapeLine;
    f.settings.CurrentColor = 255;
    f.settings.CurrentLabel = "";
    // The first click of a line only records its start, so MarkerString stays empty.
    f.ClickAt(150, 150);
    EXPECT_EQ(f.settings.MarkerString, "");
    EXPECT_EQ(f.markers.LineStart(), (Point{150, 150}));
    // Moving the mouse draws the line from the start to the pointer before the second click.
    f.markers.MouseMove(1500, 150);
    EXPECT_TRUE(RecordHas(f.canvas, "line 150,150-1500,150"));
    f.markers.Click();
    EXPECT_EQ(f.settings.MarkerString, "150,150:1500,150:4:3:255:True:|");
    EXPECT_EQ(f.markers.LineStart(), Point{});
    // Units 150 and 1500 map to pixels 10 and 100, so (50, 10) lies on the line; color 255 shows
    // as 0xFF0000, so the stored value and the pixel order their channels differently.
    EXPECT_EQ(f.canvas.Image().Pixel(50, 10), 0xFF0000u);
}

TEST(Markers, DoubleClickAsksAndClearsOnYes) {
    // Both answers are tried: only yes clears, and MouseUp ends the double-click state either way.
    for (bool yes : {true, false}) {
        Fixture f;
        f.host.answer = yes;
        f.ClickAt(100, 100);
        f.markers.DoubleClick();
        f.markers.MouseUp();
        EXPECT_EQ(f.host.questions, 1);
        EXPECT_EQ(f.settings.MarkerString.empty(), yes);
        EXPECT_FALSE(f.markers.DoubleClicked());
    }
}

TEST(Markers, ClearRestoresTheCleanPage) {
    Fixture f;
    f.ClickAt(1500, 1500);
    // (1500, 1500) is pixel (100, 100); 5 px left is inside the 6.7 px disc.
    EXPECT_EQ(f.canvas.Image().Pixel(100 - 5, 100), 0u);
    f.markers.ClearMarkers();
    EXPECT_EQ(f.canvas.Image().Pixel(100 - 5, 100), 0xFFFFFFu);
}

struct PenCase {
    int size;
    int pen;
};

TEST(Markers, LinePenWidthIsHalfTheSizeRoundedHalfEven) {
    // Half the size rounds to even: 3 → 2, 5 → 2, 7 → 4; size 1 still gets a pen of 1.
    for (PenCase c : {PenCase{1, 1}, PenCase{2, 1}, PenCase{3, 2}, PenCase{4, 2}, PenCase{5, 2}, PenCase{7, 4}}) {
        Fixture f;
        f.settings.CurrentShape = kShapeLine;
        f.settings.CurrentSize = c.size;
        f.ClickAt(10, 10);
        EXPECT_EQ(f.canvas.DrawWidth(), c.pen) << c.size;
    }
}

TEST(Markers, MenuCheckMarksFollowTheSettings) {
    MarkerSettings s;
    s.CurrentShape = 0;
    s.CurrentSize = 15;
    s.CurrentFill = false;
    s.CurrentLabel = "19";
    auto menu = BuildCanvasMenu(s);
    EXPECT_TRUE(FindMenuEntry(menu, "Shape/{none}")->checked);
    EXPECT_FALSE(FindMenuEntry(menu, "Shape/Circle")->checked);
    EXPECT_TRUE(FindMenuEntry(menu, "Size/15")->checked);
    EXPECT_FALSE(FindMenuEntry(menu, "Size/1")->checked);
    EXPECT_TRUE(FindMenuEntry(menu, "Fill/Outline")->checked);
    // "19" is shown checked as the automatic-number entry.
    EXPECT_TRUE(FindMenuEntry(menu, "Label/Auto [1-9]")->checked);
    s.CurrentLabel = "Q";
    EXPECT_TRUE(FindMenuEntry(BuildCanvasMenu(s), "Label/Q")->checked);
    s.CurrentLabel = "";
    EXPECT_TRUE(FindMenuEntry(BuildCanvasMenu(s), "Label/{none}")->checked);
}

// Only the entries whose marks the menus keep show a check box; commands
// (Color, Clear All, Version...) are plain entries.
TEST(Markers, OnlyMarkedEntriesAreCheckable) {
    const auto canvas = BuildCanvasMenu(MarkerSettings{});
    const auto signature = BuildSignatureMenu(1, false);
    const struct {
        bool signatureMenu;
        const char* path;
        bool checkable;
    } cases[] = {
        {false, "Shape/Circle", true},  {false, "Size/25", true},          {false, "Fill/Solid", true},
        {false, "Label/K", true},       {false, "Color", false},           {false, "Clear All", false},
        {false, "Version", false},      {true, "Pen Width/Large", true},   {true, "Debug Logging/Enable Logging", true},
        {true, "Wexmoor/Select Device", false}, {true, "Wexmoor/Run Setup", false}, {true, "Clear Signature", false},
        {true, "Debug Logging/View Log", false}, {true, "Version", false},
    };
    // Each path is looked up in the menu named by its case, and it must exist before its check-box
    // flag is compared.
    for (const auto& c : cases) {
        const MenuEntry* entry = FindMenuEntry(c.signatureMenu ? signature : canvas, c.path);
        ASSERT_NE(entry, nullptr) << c.path;
        EXPECT_EQ(entry->checkable, c.checkable) << c.path;
    }
}

struct ChoiceCase {
    MenuCommand command;
    int index;
    int shape;
    int size;
    bool fill;
    const char* label;
};

TEST(Markers, MenuChoicesSetTheSettings) {
    // The MarkerSettings defaults (shape 1, size 4, filled, "AZ") show in each field a choice
    // leaves alone. Label indexes 4 to 29 give "A" to "Z"; index 0 gives none, 2 gives "19", 31
    // gives "1" and 40 gives "0".
    const ChoiceCase cases[] = {
        {MenuCommand::Shape, 4, 0, 4, true, "AZ"},   {MenuCommand::Shape, 2, 2, 4, true, "AZ"},
        {MenuCommand::Size, 20, 1, 20, true, "AZ"},  {MenuCommand::Fill, 2, 1, 4, false, "AZ"},
        {MenuCommand::Label, 0, 1, 4, true, ""},     {MenuCommand::Label, 2, 1, 4, true, "19"},
        {MenuCommand::Label, 3, 1, 4, true, "AZ"},   {MenuCommand::Label, 4, 1, 4, true, "A"},
        {MenuCommand::Label, 29, 1, 4, true, "Z"},   {MenuCommand::Label, 30, 1, 4, true, "AZ"},
        {MenuCommand::Label, 31, 1, 4, true, "1"},   {MenuCommand::Label, 40, 1, 4, true, "0"},
    };
    for (const ChoiceCase& c : cases) {
        MarkerSettings s;
        EXPECT_TRUE(ApplyMarkerChoice(c.command, c.index, &s));
        EXPECT_EQ(s.CurrentShape, c.shape) << c.index;
        EXPECT_EQ(s.CurrentSize, c.size) << c.index;
        EXPECT_EQ(s.CurrentFill, c.fill) << c.index;
        EXPECT_EQ(s.CurrentLabel, c.label) << c.index;
    }
}

}  // namespace
}  // namespace plenvo
