// The site a container gives a placed control, without a window: ambient
// and extender properties, input that a disabled control never sees,
// requests recorded, menus answered by script, and the recording canvas.
#include <gtest/gtest.h>

#include "platform/com/control.h"
#include "platform/com/site.h"

namespace orvo::com {
namespace {

// Dispatch id under which ProbeControl registers Caption; the change callback reports this id to
// the site.
constexpr DispId kCaptionId = 7;

// Draws a little of everything; counts input; asks for a menu on a right press.
class ProbeControl : public Control {
public:
    // Binds "Caption" to the caption member, so PutProperty("Caption") writes it and then calls
    // PropertyChanged, which RequestsOfTheControlAreAnswered sees as "changed Caption".
    ProbeControl() {
        table().AddField(kCaptionId, "Caption", &caption, [this] { PropertyChanged(kCaptionId); });
    }
    const std::string& ClassId() const override {
        static const std::string id = "{00000000-0000-0000-0000-0000000000AA}";
        return id;
    }
    // Each canvas call here matches one line of WritesEveryCallAsALine, in order, so changing this
    // drawing means changing that expected list.
    void OnDraw(Canvas& canvas, const Rect& bounds) override {
        canvas.FillRect(bounds, "white");
        canvas.SetPen(Rgb(255, 0, 0), 2, PenStyle::Dash);
        canvas.SetBrush(std::nullopt);
        canvas.Rectangle(Rect{1, 2, 3, 4});
        canvas.Line(Point{0, 0}, Point{bounds.right, bounds.bottom});
        canvas.Polyline({{1, 1}, {2, 3}});
        canvas.SetFont("Arial", 12, true);
        canvas.SetTextColour(Rgb(0, 0, 255));
        // The quote and the newline check that the recorder escapes text inside its quoted field.
        canvas.Text(Point{5, 6}, "a \"b\"\n");
        canvas.DrawBitmap(Bitmap::Filled(2, 1, Rgb(1, 2, 3)), Rect{0, 0, 4, 2});
    }
    // Returns true for every event, so when site.Mouse answers false, the event never reached the
    // control. A right press stores the menu's answer in chosen.
    bool OnMouse(const MouseEvent& event) override {
        mice.push_back(event);
        if (event.kind == MouseEvent::Kind::Down && event.button == kButtonRight) {
            chosen = PopupMenu({{"Shape", 0, false, true, {{"Circle", 11, true}, {"-"}, {"Square", 12}}},
                                {"Off", 13, false, false},
                                {"Clear", 14}},
                               event.at);
        }
        return true;
    }
    // Claims only characters; key downs and other kinds are reported as unhandled.
    bool OnKey(const KeyEvent& event) override {
        keys.push_back(event);
        return event.kind == KeyEvent::Kind::Char;
    }
    void OnFocus(bool gained) override { focusChanges.push_back(gained); }
    void OnAmbientPropertyChange(DispId id) override { ambientChanges.push_back(id); }
    void OnBoundsChanged() override { ++boundsChanges; }

    std::string caption;
    std::vector<MouseEvent> mice;
    std::vector<KeyEvent> keys;
    std::vector<bool> focusChanges;
    std::vector<DispId> ambientChanges;
    int boundsChanges = 0;
    // -1 means no menu has been shown yet, 0 means dismissed or nothing chosen.
    int chosen = -1;
};

// Builds a button-down event; the fields not set here keep MouseEvent's defaults.
MouseEvent Press(int button, int x, int y) {
    MouseEvent event;
    event.kind = MouseEvent::Kind::Down;
    event.button = button;
    event.at = Point{x, y};
    return event;
}

TEST(RecordingCanvas, WritesEveryCallAsALine) {
    ProbeControl control;
    RecordingCanvas canvas;
    control.OnDraw(canvas, Rect{0, 0, 20, 10});
    // Colours are written as lowercase #rrggbb, the pen style as a word, a missing brush as
    // "none", and text as a quoted, escaped string.
    const std::vector<std::string> expected = {
        "fill 0 0 20 10 white",
        "pen #ff0000 2 dash",
        "brush none",
        "rect 1 2 3 4",
        "line 0 0 20 10",
        "polyline 1,1 2,3",
        "font Arial 12 bold",
        "textcolour #0000ff",
        "text 5 6 \"a \\\"b\\\"\\n\"",
        "bitmap 0 0 4 2 2x1 " + BitmapHash(Bitmap::Filled(2, 1, Rgb(1, 2, 3))),
    };
    EXPECT_EQ(canvas.Lines(), expected);
    // The hash tells pixels apart, and sizes with the same bytes.
    EXPECT_NE(BitmapHash(Bitmap::Filled(2, 1, Rgb(1, 2, 3))), BitmapHash(Bitmap::Filled(2, 1, Rgb(1, 2, 4))));
    // A 2x1 and a 1x2 bitmap filled with 0 hold the same pixel bytes, so the hash must also depend
    // on the dimensions.
    EXPECT_NE(BitmapHash(Bitmap::Filled(2, 1, 0)), BitmapHash(Bitmap::Filled(1, 2, 0)));
}

TEST(RecordingCanvas, ColoursReadAndWriteInCallerOrder) {
    struct Case {
        const char* text;
        bool ok;
        Colour colour;
    } cases[] = {
        {"white", true, Rgb(255, 255, 255)}, {"#102030", true, Rgb(0x10, 0x20, 0x30)},
        {"#A0b0C0", true, Rgb(0xA0, 0xB0, 0xC0)}, {"red", true, 0x0000FF},
        {"#12345", false, 0},                    {"#12345g", false, 0},
        {"White", false, 0},                     {"", false, 0},
    };
    for (const Case& c : cases) {
        // Preset to a marker value; the colour is compared only when parsing succeeds, so what a
        // failed parse leaves behind is not tested.
        Colour colour = 0xDEAD;
        EXPECT_EQ(ParseColour(c.text, &colour), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(colour, c.colour) << c.text;
        }
    }
    // ColourText writes two lowercase hex digits per channel, in red, green, blue order.
    EXPECT_EQ(ColourText(Rgb(1, 2, 0xFE)), "#0102fe");
    EXPECT_EQ(Bitmap::Filled(3, 2, Rgb(9, 8, 7)).At(2, 1), Rgb(9, 8, 7));
    // A bitmap with zero width is not Valid.
    EXPECT_FALSE(Bitmap::Filled(0, 2, 0).Valid());
}

TEST(ControlSite, AmbientPropertiesReachTheControl) {
    auto control = std::make_shared<ProbeControl>();
    // With no site the control answers as if it were running on a page (user mode true).
    EXPECT_TRUE(control->AmbientUserMode());  // no site: runs as on a page
    RecordingSite site;
    site.Attach(control, Rect{10, 20, 110, 70});
    EXPECT_EQ(control->ClientSite(), &site);
    EXPECT_TRUE(control->AmbientUserMode());
    // RecordingSite answers locale 0x409. An id the site does not know returns the default the
    // caller passed in.
    EXPECT_EQ(control->Ambient(kAmbientLocaleId, Variant()).i4(), 0x409);
    EXPECT_TRUE(control->Ambient(-9999, Variant::I4(5)) == Variant::I4(5));

    site.SetAmbient(kAmbientUserMode, Variant::Bool(false));
    EXPECT_FALSE(control->AmbientUserMode());
    // I4(1) is accepted as true, not only Bool(true).
    site.SetAmbient(kAmbientUserMode, Variant::I4(1));  // any value that reads as true
    EXPECT_TRUE(control->AmbientUserMode());
    // Each SetAmbient tells the control once, even though the second call set the same value.
    EXPECT_EQ(control->ambientChanges, (std::vector<DispId>{kAmbientUserMode, kAmbientUserMode}));

    site.Detach();
    EXPECT_EQ(control->ClientSite(), nullptr);
}

TEST(ControlSite, ExtenderMovesShowsAndEnablesTheControl) {
    auto control = std::make_shared<ProbeControl>();
    RecordingSite site;
    site.Attach(control, Rect{10, 20, 110, 70});
    DispatchObject& extender = site.Extender();
    Variant value;
    ASSERT_EQ(extender.GetProperty("Width", &value), kOk);
    // The bounds run from 10 to 110, so Width is 100.
    EXPECT_EQ(value.i4(), 100);

    struct Put {
        const char* name;
        Variant value;
        HResult result;
    } puts[] = {
        {"Left", Variant::I4(0), kOk},      {"Top", Variant::I4(5), kOk},
        {"Width", Variant::I4(40), kOk},    {"Height", Variant::I4(-1), kInvalidArg},
        {"Name", Variant::BStr("Ink1"), kOk}, {"Tag", Variant::BStr("t"), kOk},
    };
    for (const Put& put : puts) EXPECT_EQ(extender.PutProperty(put.name, put.value), put.result) << put.name;
    const Rect bounds = control->Bounds();
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.top, 5);
    EXPECT_EQ(bounds.Width(), 40);
    // Height -1 was refused with kInvalidArg, so the height stays at 70 - 20 = 50 while the top
    // moved to 5.
    EXPECT_EQ(bounds.Height(), 50);  // the refused height left it as it was
    EXPECT_EQ(site.Name(), "Ink1");

    // A disabled or hidden control takes no input; enabled again it does.
    ASSERT_EQ(extender.PutProperty("Enabled", Variant::Bool(false)), kOk);
    // Disabled, the site refuses the press and denies focus. The later check that mice holds one
    // event proves the blocked presses never reached OnMouse.
    EXPECT_FALSE(site.Mouse(Press(kButtonLeft, 1, 1)));
    EXPECT_FALSE(site.RequestFocus());
    ASSERT_EQ(extender.PutProperty("Enabled", Variant::Bool(true)), kOk);
    ASSERT_EQ(extender.PutProperty("Visible", Variant::Bool(false)), kOk);
    EXPECT_FALSE(site.Mouse(Press(kButtonLeft, 1, 1)));
    ASSERT_EQ(extender.PutProperty("Visible", Variant::Bool(true)), kOk);
    // An ambient UIDead of true blocks input the same way that disabling or hiding does.
    site.SetAmbient(kAmbientUIDead, Variant::Bool(true));
    EXPECT_FALSE(site.Mouse(Press(kButtonLeft, 1, 1)));
    site.SetAmbient(kAmbientUIDead, Variant::Bool(false));
    EXPECT_TRUE(site.Mouse(Press(kButtonLeft, 3, 4)));
    // Only the press at (3, 4), made after every block was lifted, arrived.
    ASSERT_EQ(control->mice.size(), 1u);
    EXPECT_EQ(control->mice[0].at.x, 3);

}

TEST(ControlSite, AnExtenderKeptPastItsSiteAnswersAnError) {
    std::shared_ptr<DispatchObject> kept;
    {
        RecordingSite site;
        site.Attach(std::make_shared<ProbeControl>(), Rect{0, 0, 5, 5});
        // The extender is held through shared_from_this, so it outlives the site. Afterwards both
        // reading and writing return kFail instead of touching the site that is gone.
        kept = site.Extender().shared_from_this();
    }
    Variant value;
    EXPECT_EQ(kept->GetProperty("Left", &value), kFail);
    EXPECT_EQ(kept->PutProperty("Visible", Variant::Bool(true)), kFail);
}

TEST(ControlSite, RequestsOfTheControlAreAnswered) {
    auto control = std::make_shared<ProbeControl>();
    RecordingSite site;
    site.Attach(control, Rect{0, 0, 50, 50});
    std::vector<std::string> changed;
    site.onPropertyChanged = [&](DispId, const std::string& name) { changed.push_back(name); };

    ASSERT_EQ(control->PutProperty("Caption", Variant::BStr("x")), kOk);
    EXPECT_EQ(changed, std::vector<std::string>{"Caption"});
    EXPECT_TRUE(control->RequestSize(80, 30));
    EXPECT_EQ(control->Bounds().Width(), 80);
    // A negative width is refused, answers false and is still logged, with "refused".
    EXPECT_FALSE(control->RequestSize(-1, 30));
    control->InvalidateControl();
    Rect part{1, 2, 3, 4};
    control->InvalidateControl(&part);
    EXPECT_TRUE(control->RequestFocus());
    // The site logs "focus" for each request, but OnFocus is called only when the state changes.
    EXPECT_TRUE(control->RequestFocus());  // already focused: told once
    EXPECT_EQ(control->focusChanges, std::vector<bool>{true});
    // Focus(false) tells the control it lost focus; this does not appear in the site's Lines.
    site.Focus(false);
    EXPECT_EQ(control->focusChanges, (std::vector<bool>{true, false}));

    const std::vector<std::string> expected = {
        "changed Caption", "size 80 30", "size -1 30 refused", "invalidate all", "invalidate 1 2 3 4", "focus", "focus",
    };
    EXPECT_EQ(site.Lines(), expected);
}

// Each case queues at most one choice, either as a name path or as a command number, then opens
// the menu with a right press. A submenu header, a disabled entry (by name or number), a
// separator, an unknown name, an unknown number, or no queued choice all answer 0.
TEST(ControlSite, PopupMenusTakeScriptedChoices) {
    auto control = std::make_shared<ProbeControl>();
    RecordingSite site;
    site.Attach(control, Rect{0, 0, 50, 50});
    struct Case {
        const char* choice;  // nullptr: nothing queued
        int command;
    } cases[] = {
        {"Shape/Square", 12}, {"14", 14},       {"Shape", 0},  // a submenu is not a choice
        {"Off", 0},           {"13", 0},        {"Shape/-", 0}, {"Nothing", 0}, {"99", 0}, {nullptr, 0},
    };
    for (const Case& c : cases) {
        if (c.choice) site.QueueMenuChoice(c.choice);
        // The log is cleared before each press so that Lines holds only the two lines of this
        // menu.
        site.ClearLines();
        site.Mouse(Press(kButtonRight, 7, 8));
        EXPECT_EQ(control->chosen, c.command) << (c.choice ? c.choice : "(none)");
        ASSERT_EQ(site.Lines().size(), 2u);
        // A submenu is written in braces, entries are joined by "|", a checked entry is marked
        // "[x]" and a disabled one "[-]".
        EXPECT_EQ(site.Lines()[0], "menu 7 8 Shape{Circle [x]|-|Square}|Off [-]|Clear");
        EXPECT_EQ(site.Lines()[1], "menu choice " + std::to_string(c.command));
    }
    // Without a site a menu counts as dismissed.
    ProbeControl alone;
    // Without a site PopupMenu answers 0, the dismissed value.
    alone.OnMouse(Press(kButtonRight, 1, 1));
    EXPECT_EQ(alone.chosen, 0);
}

TEST(ControlSite, PaintDrawsAtTheControlsSizeWhileVisible) {
    auto control = std::make_shared<ProbeControl>();
    RecordingSite site;
    // The bounds 30..90 by 40..60 make 60x20, and the control draws at its own origin, so the
    // first fill reads "fill 0 0 60 20".
    site.Attach(control, Rect{30, 40, 90, 60});
    RecordingCanvas canvas;
    site.Paint(canvas);
    ASSERT_FALSE(canvas.Lines().empty());
    EXPECT_EQ(canvas.Lines()[0], "fill 0 0 60 20 white");
    RecordingCanvas hidden;
    // A hidden control is not drawn at all.
    site.SetVisible(false);
    site.Paint(hidden);
    EXPECT_TRUE(hidden.Lines().empty());
}

}  // namespace
}  // namespace orvo::com
