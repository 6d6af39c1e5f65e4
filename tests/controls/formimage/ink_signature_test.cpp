// The ink surface and the signature texts: strokes into StrokeString and
// back, refused texts, the text prefixes, clearing from each surface, pen
// widths, sizes, the pad dialog and the pad's setup program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "controls/formimage/logic/ink_surface.h"
#include "controls/formimage/logic/pad_model_form.h"
#include "pad_support.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/prompts.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"
#include "signature_access.h"

namespace plenvo {
namespace {

using test::InOrder;
using test::Joined;
using test::PadFixture;

// Start runs the pad with a script of "key = value" lines, such as connected and model, and makes
// a control on it. TearDown stops the pad even when a test ends early.
class InkSignature : public ::testing::Test {
protected:
    void TearDown() override { pad.Stop(); }
    std::shared_ptr<PlenvoCtrl> Start(const std::string& script) {
        pad.Start(script);
        auto control = pad.MakeControl();
        return control;
    }
    static std::string Stroke(PlenvoCtrl& c) {
        orvo::com::Variant value;
        c.GetProperty("StrokeString", &value);
        return value.bstr();
    }
    static int32_t Current(PlenvoCtrl& c) {
        orvo::com::Variant value;
        c.GetProperty("CurrentImage", &value);
        return value.i4();
    }
    PadFixture pad;
};

// An empty ink still saves a text that loads back as zero strokes. Each malformed text must be
// refused, and the target's single stroke must survive, so a failed Load changes nothing.
TEST(InkData, SaveAndLoadKeepTheStrokesAndRefuseMalformedText) {
    InkData ink;
    ink.AddStroke({{10, 20}, {30, 40}, {-5, 7}});
    ink.AddStroke({{1, 1}});
    const std::string text = ink.Save();
    InkData back;
    ASSERT_TRUE(back.Load(text));
    EXPECT_EQ(back.Strokes(), ink.Strokes());

    InkData empty;
    ASSERT_TRUE(back.Load(empty.Save()));
    EXPECT_EQ(back.Count(), 0u);

    // A full save with its last eight characters cut off.
    const std::string truncated = ink.Save().substr(0, text.size() - 8);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not Base64", "not*base64!"},
        {"blank inside", text.substr(0, 8) + " " + text.substr(8)},
        {"truncated", truncated},
        {"wrong magic", "QUFBQQEAAAAA"},
        {"stroke count beyond the data", "T0lOSwH/////"},
        {"trailing junk", InkData().Save() + "QUFB"},
    };
    for (const Case& c : cases) {
        InkData target;
        target.AddStroke({{5, 5}});
        EXPECT_FALSE(target.Load(c.text)) << c.name;
        EXPECT_EQ(target.Count(), 1u) << c.name << ": a refused text changes nothing";
    }
}

TEST_F(InkSignature, StrokesBecomeTheTextAndANewControlRestoresThem) {
    auto c = Start("connected = 0\n");
    // CurrentImage 999 is the ink surface.
    c->SetImage(999);
    SignatureEngine& area = test::Drive(*c);
    const InkSurface& ink = area.Ink().Surface();
    pad.events.clear();
    // Entering turns the back colour grey and leaving turns it white. Each stroke raises two
    // change events, one for the stroke and one for its mouse-up, and the leave adds a fifth.
    area.InkInput({InkMouse::Kind::Enter});
    EXPECT_EQ(ink.backColour, 0xC0C0C0u);
    area.InkStroke({{10, 10}, {50, 30}, {90, 12}});
    area.InkStroke({{20, 40}, {60, 45}});
    // Per stroke: the stroke event and the mouse-up's.
    EXPECT_EQ(pad.events, std::vector<orvo::com::DispId>(4, kEventSignatureChange));
    const std::string text = Stroke(*c);
    ASSERT_FALSE(text.empty());
    area.InkInput({InkMouse::Kind::Leave});
    EXPECT_EQ(ink.backColour, 0xFFFFFFu);
    EXPECT_EQ(pad.events.size(), 5u);

    auto fresh = pad.MakeControl();
    // A second control on the same pad rebuilds the strokes from the text. It keeps CurrentImage
    // 999 and shows an enabled surface, but does not set StrokeString.
    test::Drive(*fresh).SetSignature(text);
    EXPECT_EQ(fresh->Signature().Ink().Surface().ink.Strokes(), ink.ink.Strokes());
    EXPECT_EQ(Current(*fresh), 999);
    EXPECT_EQ(Stroke(*fresh), "");  // SetSignature leaves it
    EXPECT_TRUE(fresh->Signature().Ink().Visible());
    EXPECT_TRUE(fresh->Signature().Ink().Enabled());

    // LoadInkData through the member, and its refusal reaching the page.
    EXPECT_EQ(fresh->CallMethod("LoadInkData", {orvo::com::Variant::BStr(text)}), orvo::com::kOk);
    orvo::com::ExceptionInfo error;
    // Junk text makes LoadInkData return a failing COM result with error info, rather than kOk.
    EXPECT_NE(fresh->CallMethod("LoadInkData", {orvo::com::Variant::BStr("junk")}, nullptr, &error), orvo::com::kOk);
}

TEST_F(InkSignature, CreateStrokeStringOnlyFromTheInkSurface) {
    // With a model-8 pad connected, CreateStrokeString leaves an existing StrokeString alone. Only
    // on a bare ink surface does it write the saved ink, here the empty one.
    auto c = Start("connected = 1\nmodel = 8\n");
    c->SetImage(999);  // the pad: 998
    c->PutProperty("StrokeString", orvo::com::Variant::BStr("kept"));
    EXPECT_EQ(c->CallMethod("CreateStrokeString", {}), orvo::com::kOk);
    EXPECT_EQ(Stroke(*c), "kept");
    pad.Stop();
    auto ink = Start("connected = 0\n");
    ink->SetImage(999);
    EXPECT_EQ(ink->CallMethod("CreateStrokeString", {}), orvo::com::kOk);
    EXPECT_EQ(Stroke(*ink), InkData().Save());
}

TEST_F(InkSignature, EmptySurfaceMouseUpAndLeave) {
    auto c = Start("connected = 0\n");
    c->SetImage(999);
    SignatureEngine& area = test::Drive(*c);
    pad.events.clear();
    // Leaving an empty surface raises no event. A down with button 2 asks for the context menu.
    // The mouse-up then writes the empty-ink text and raises a single change event.
    area.InkInput({InkMouse::Kind::Leave});
    EXPECT_TRUE(pad.events.empty());
    area.InkInput({InkMouse::Kind::Down, 2, 5, 5});
    EXPECT_TRUE(area.TakeMenuRequest());
    area.InkInput({InkMouse::Kind::Up, 2, 5, 5});
    EXPECT_EQ(Stroke(*c), InkData().Save());
    EXPECT_EQ(pad.events, std::vector<orvo::com::DispId>{kEventSignatureChange});
}

TEST_F(InkSignature, DoubleClickAsksOnceAndNoKeepsTheStrokes) {
    auto c = Start("connected = 0\n");
    c->SetImage(999);
    SignatureEngine& area = test::Drive(*c);
    const InkSurface& ink = area.Ink().Surface();
    area.InkStroke({{10, 10}, {40, 40}});
    pad.host.answers.push_back(orvo::msgbox::Answer::No);
    // The double-click asks once, with caption CLEAR. The answer No keeps the stroke, and the
    // mouse-ups that follow must not ask again.
    area.InkInput({InkMouse::Kind::DoubleClick});
    area.InkInput({InkMouse::Kind::Up, 1, 40, 40});
    area.InkInput({InkMouse::Kind::Up, 1, 40, 40});
    ASSERT_EQ(pad.host.boxes.size(), 1u);
    EXPECT_EQ(pad.host.boxes[0].caption, "CLEAR");
    EXPECT_EQ(pad.host.boxes[0].text, "Are you sure you wish to clear the signature?");
    EXPECT_EQ(ink.ink.Count(), 1u);
    EXPECT_FALSE(Stroke(*c).empty());
}

TEST_F(InkSignature, RefusedTextIsTriedTenTimesAndLeavesAnEmptyEnabledSurface) {
    auto c = Start("connected = 0\n");
    test::Drive(*c).SetSignature("not an ink text");
    const auto trace = PadFixture::TraceLines(*c);
    // The retry marker appears in 11 trace lines for text that is never accepted. Afterwards the
    // surface is empty, enabled and collecting, and CurrentImage is 999.
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                            [](const std::string& l) { return l.rfind("  >>SetSignature Retry=", 0) == 0; }),
              11);
    EXPECT_EQ(c->Signature().Ink().Surface().ink.Count(), 0u);
    EXPECT_TRUE(c->Signature().Ink().Enabled());
    EXPECT_TRUE(c->Signature().Ink().Surface().collecting);
    EXPECT_EQ(Current(*c), 999);
}

struct PrefixCase {
    const char* name;
    std::string text;
    const char* branchTrace;
};

TEST_F(InkSignature, TextFormsByTheirBeginning) {
    // The prefixes match only at the very start and in this case. A leading blank or lower case
    // falls to NOT WEXMOOR, and a text of blanks takes its own branch. The Data line must come
    // before the branch line.
    const PrefixCase cases[] = {
        {"blanks", "   ", "  >>SetSignature - blank signature!"},
        {"lower-case picture prefix", "base64signature:AAAA", "  >>SetSignature NOT WEXMOOR"},
        {"blank before the prefix", " Base64Signature:AAAA", "  >>SetSignature NOT WEXMOOR"},
        {"legacy in lower case", "wexmoor:1234", "  >>SetSignature NOT WEXMOOR"},
        {"picture prefix", "Base64Signature:AAAA", "  >>SetSignature WEXMOOR - Base64"},
        {"legacy", "WEXMOORab:00", "  >>SetSignature WEXMOOR - unsupported"},
    };
    for (const PrefixCase& pc : cases) {
        auto c = Start("connected = 0\n");
        test::Drive(*c).SetSignature(pc.text);
        std::string missing;
        EXPECT_TRUE(InOrder(PadFixture::TraceLines(*c), {"SetSignature - Data: " + pc.text, pc.branchTrace}, &missing))
            << pc.name << "\n" << Joined(PadFixture::TraceLines(*c));
        pad.Stop();
    }
}

TEST_F(InkSignature, LegacyColonWindow) {
    struct Case {
        const char* name;
        std::string text;
        std::string handed;
    } cases[] = {
        {"colon at L+3", "WEXMOORab:0011", "0011"},
        {"colon at L+1 is outside", "WEXMOOR:abcdefghijklmnopq", ""},
        {"last colon wins", "WEXMOORa:b:rest", "rest"},
        {"colon beyond L+15", "WEXMOOR0123456789abcdef:x", ""},
    };
    for (const Case& k : cases) {
        auto c = Start("connected = 1\nmodel = 8\n");
        pad.Forget();
        test::Drive(*c).SetSignature(k.text);
        std::string missing;
        EXPECT_TRUE(InOrder(pad.Calls(), {"pad put 49 BSTR \"" + k.handed + "\""}, &missing))
            << k.name << "\n" << Joined(pad.Calls());
        pad.Stop();
    }
}

TEST_F(InkSignature, ClearSignatureFromEachSurface) {
    struct Case {
        const char* name;
        std::string script;
        int32_t before;
        int32_t after;
        const char* trace;
    } cases[] = {
        {"page canvas", "connected = 1\n", 5, 999, "  >>ClearSignature - Signature Area type - using Pen Tablet mode"},
        {"ink without a pad", "connected = 0\n", 999, 999,
         "  >>ClearSignature - Signature Area type - did not detect connected Wexmoor device"},
        {"ink with a pad", "connected = 1\nmodel = 8\n", 999, 998,
         "  >>ClearSignature - Signature Area type - detected connected Wexmoor device (2)"},
        {"pad", "connected = 1\nmodel = 8\n", 998, 998,
         "  >>ClearSignature - Signature Area type - detected connected Wexmoor device (2)"},
    };
    // For each surface, clearing empties StrokeString and raises exactly one change event.
    // Afterwards the pad shows only on 998 and the ink is visible only on 999. From the page
    // canvas (5) with a pad connected the control goes to ink 999. With a model-8 pad it goes to
    // 998.
    for (const Case& k : cases) {
        auto c = Start(k.script);
        // The pad case asks for 999, the same request as the ink-with-a-pad case.
        c->SetImage(k.before == 998 ? 999 : k.before);
        orvo::com::Variant value;
        c->PutProperty("StrokeString", orvo::com::Variant::BStr("old"));
        pad.events.clear();
        EXPECT_EQ(c->CallMethod("ClearSignature", {}), orvo::com::kOk);
        EXPECT_EQ(Current(*c), k.after) << k.name;
        EXPECT_EQ(Stroke(*c), "") << k.name;
        EXPECT_EQ(c->Signature().Capture().PadShown(), k.after == 998) << k.name;
        EXPECT_EQ(c->Signature().Ink().Visible(), k.after == 999) << k.name;
        EXPECT_EQ(pad.events, std::vector<orvo::com::DispId>{kEventSignatureChange}) << k.name;
        std::string missing;
        EXPECT_TRUE(InOrder(PadFixture::TraceLines(*c), {"ClearSignature", k.trace}, &missing))
            << k.name << "\n" << Joined(PadFixture::TraceLines(*c));
        pad.Stop();
    }
}

TEST_F(InkSignature, PenWidths) {
    struct Case {
        int width;
        float ink;
        std::string range;
        std::string scale;
    } cases[] = {
        {1, 40, "pad call 137 I2 1 I4 630 I4 540", "pad call 116 R8 100 R8 0.03 R8 0"},
        {2, 80, "pad call 137 I2 1 I4 945 I4 810", "pad call 116 R8 150 R8 0.03 R8 0"},
        {3, 120, "pad call 137 I2 1 I4 1260 I4 1080", "pad call 116 R8 200 R8 0.03 R8 0"},
        {7, 280, "pad call 137 I2 1 I4 630 I4 540", "pad call 116 R8 100 R8 0.03 R8 0"},
    };
    auto c = Start("connected = 1\n");
    for (const Case& k : cases) {
        pad.Forget();
        EXPECT_EQ(c->CallMethod("SetPenWidth", {orvo::com::Variant::I2(static_cast<int16_t>(k.width))}),
                  orvo::com::kOk);
        EXPECT_EQ(c->Signature().Ink().Surface().penWidth, k.ink) << k.width;
        orvo::com::Variant value;
        c->GetProperty("CurrentPenWidth", &value);
        EXPECT_EQ(value.i4(), k.width);
        std::string missing;
        EXPECT_TRUE(InOrder(pad.Calls(), {k.range, k.scale}, &missing)) << k.width << "\n" << Joined(pad.Calls());
    }
    EXPECT_TRUE(pad.host.boxes.empty());
}

// A width whose ink width (40 times it) leaves the range of a short is the
// overflow error in the method's box; the width in force stays, and the
// pad's pen is left alone.
TEST_F(InkSignature, OutOfRangePenWidthsAreRefusedAndKeepTheWidth) {
    auto c = Start("connected = 1\n");
    ASSERT_EQ(c->CallMethod("SetPenWidth", {orvo::com::Variant::I2(2)}), orvo::com::kOk);
    // 820 x 40 = 32800, which is past 32767, so 820 and above overflow. 819 x 40 = 32760 still
    // fits, and the same holds for the negative widths.
    for (int16_t width : {820, -820, 32767, -32768}) {
        pad.Forget();
        pad.host.boxes.clear();
        EXPECT_EQ(c->CallMethod("SetPenWidth", {orvo::com::Variant::I2(width)}), orvo::com::kOk) << width;
        ASSERT_EQ(pad.host.boxes.size(), 1u) << width;
        EXPECT_EQ(pad.host.boxes[0].text, "6 Overflow");
        EXPECT_EQ(pad.host.boxes[0].buttons, orvo::msgbox::Buttons::Ok);
        EXPECT_EQ(c->Signature().Ink().Surface().penWidth, 80) << width;
        orvo::com::Variant value;
        c->GetProperty("CurrentPenWidth", &value);
        EXPECT_EQ(value.i4(), 2) << width;
        std::string missing;
        EXPECT_FALSE(InOrder(pad.Calls(), {"pad call 137"}, &missing)) << Joined(pad.Calls());
    }
    // The widths at the edge of the range still take.
    for (int16_t width : {819, -819}) {
        pad.host.boxes.clear();
        c->CallMethod("SetPenWidth", {orvo::com::Variant::I2(width)});
        EXPECT_TRUE(pad.host.boxes.empty()) << width;
        EXPECT_EQ(c->Signature().Ink().Surface().penWidth, width * 40);
    }
}

TEST_F(InkSignature, InkSizesInTwips) {
    auto c = Start("connected = 1\n");
    orvo::com::RecordingSite site;  // the control asks its container for the new size
    site.Attach(c, orvo::com::Rect{0, 0, 10, 10});
    struct Case {
        int32_t x, y;
        bool fits;
    } cases[] = {{300, 100, true}, {1, 1, true}, {32767, 10, true}, {32768, 10, false}};
    for (const Case& k : cases) {
        orvo::com::ExceptionInfo error;
        const auto hr = c->CallMethod("SetInkSize", {orvo::com::Variant::I4(k.x), orvo::com::Variant::I4(k.y)},
                                      nullptr, &error);
        EXPECT_EQ(hr == orvo::com::kOk, k.fits) << k.x;
        if (!k.fits) continue;
        SignatureEngine& area = test::Drive(*c);
        EXPECT_EQ(area.Ink().Surface().width, k.x * 15);
        EXPECT_EQ(area.Ink().Surface().height, k.y * 15);
        EXPECT_EQ(area.Pad().width, k.x * 15);
        EXPECT_EQ(site.Bounds().Width(), k.x);
        EXPECT_EQ(site.Bounds().Height(), k.y);
        EXPECT_EQ(area.Ink().InkSize(), std::make_pair(static_cast<int16_t>(k.x), static_cast<int16_t>(k.y)));
    }
    // 300 x 100: start and cancel icons in the top right corner, accept
    // two pixels left of them.
    c->CallMethod("SetInkSize", {orvo::com::Variant::I4(300), orvo::com::Variant::I4(100)});
    SignatureEngine& area = test::Drive(*c);
    // 300 pixels is 4500 wide. The pad and cancel icons sit 240 in from the right edge. Accept
    // sits 480 in plus 30, which is two pixels at 15 each.
    EXPECT_EQ(area.Capture().PadIcon().left, 4500 - 240);
    EXPECT_EQ(area.Capture().CancelIcon().left, 4500 - 240);
    EXPECT_EQ(area.Capture().AcceptIcon().left, 4500 - 480 - 30);
    EXPECT_EQ(area.Capture().PadIcon().top, 0);
    std::string missing;
    EXPECT_TRUE(InOrder(PadFixture::TraceLines(*c), {"SetInkSize = 300 x 100"}, &missing));
    EXPECT_TRUE(InOrder(pad.Calls(), {"pad put 2 I4 300", "pad put 3 I4 100"}, &missing));
}

TEST_F(InkSignature, PadDialogAcceptCancelAndCheck) {
    struct Case {
        const char* name;
        std::string stored;
        std::vector<std::string> answers;
        std::string written;  // "<unchanged>" when nothing is written
        std::vector<std::string> boxes;
    } cases[] = {
        {"accept with detection", "", {"optEnable=1\ntxtModel="}, "", {"Changes Accepted."}},
        {"disabled without a model asks again", "", {"optEnable=0\ntxtModel=", "optEnable=0\ntxtModel=none"}, "none",
         {"You must provide a model from the device!", "Changes Accepted."}},
        {"back to enabled keeps no model", "PennaroLCD4X3", {"optEnable=1\ntxtModel=PennaroLCD4X3"}, "",
         {"Changes Accepted."}},
        {"cancel", "PennaroLCD4X3", {"<cancel>"}, "<unchanged>", {}},
    };
    for (const Case& k : cases) {
        auto c = Start("connected = 1\n");
        if (!k.stored.empty()) PadFixture::SetModelSetting(k.stored);
        pad.host.boxes.clear();
        orvo::prompt::SetScriptedAnswers(k.answers);
        EXPECT_EQ(c->CallMethod("QuilletSetWexmoorModel", {}), orvo::com::kOk);
        const auto stored = orvo::reg::GetString(orvo::reg::Hive::CurrentUser, "Software\\Orvo\\Velmora", "WexmoorModel");
        // The registry text counts as "<unchanged>" only when the case expects no write and the
        // stored model is still what was set.
        std::string value = stored && (k.written != "<unchanged>" || *stored != k.stored) ? *stored : "<unchanged>";
        EXPECT_EQ(value, k.written) << k.name;
        ASSERT_EQ(pad.host.boxes.size(), k.boxes.size()) << k.name;
        for (size_t i = 0; i < k.boxes.size(); ++i) EXPECT_EQ(pad.host.boxes[i].text.rfind(k.boxes[i], 0), 0u);
        if (!k.boxes.empty() && k.written != "<unchanged>") {
            EXPECT_EQ(pad.host.boxes.back().caption, "Accept");
            EXPECT_EQ(pad.host.boxes.back().icon, orvo::msgbox::Icon::Information);
        }
        pad.Stop();
    }
    // The form loads with detection enabled and the model field off. Disable turns the field on.
    // Enable keeps a typed model, but Accept still returns "" because detection is on.
    PadModelForm form = PadModelForm::Load("");
    EXPECT_TRUE(form.optEnable);
    EXPECT_FALSE(form.modelEnabled);
    form.ClickDisable();
    EXPECT_TRUE(form.modelEnabled);
    form.model = "x";
    form.ClickEnable();
    EXPECT_EQ(form.model, "x");
    EXPECT_EQ(form.Accept(), std::optional<std::string>(""));
}

TEST_F(InkSignature, RunSetupAsksThePageToCloseAndStartsTheProgram) {
    auto c = Start("connected = 1\n");
    const std::string folder = orvo::test::MakeTempFolder("install");
    const std::string record = folder + "/started.txt";
    // The argv-recorder program is copied in as quillet.exe and made executable. It writes to the
    // file named by ORVO_RECORD_FILE.
    orvo::test::WriteFile(folder + "/quillet.exe", orvo::test::ReadFile(std::string(ORVO_BIN_DIR) + "/argv-recorder"));
    ::chmod((folder + "/quillet.exe").c_str(), 0700);
    orvo::reg::SetString(orvo::reg::Hive::CurrentUser, "Software\\Orvo\\Velmora", "Path", folder);
    setenv("ORVO_RECORD_FILE", record.c_str(), 1);
    // Init runs after the registry Path is set so the control uses this install folder.
    c->Init();
    pad.events.clear();
    EXPECT_EQ(c->CallMethod("QuilletRunSetup", {}), orvo::com::kOk);
    EXPECT_EQ(pad.events, std::vector<orvo::com::DispId>{kEventRequestClose});
    ASSERT_EQ(pad.host.boxes.size(), 1u);
    EXPECT_EQ(pad.host.boxes[0].text.rfind("Please close Velmora before completing this installation.", 0), 0u);
    // The loop polls every 10 ms for up to 500 rounds, about five seconds, until the recorder
    // writes "end".
    for (int i = 0; i < 500 && orvo::test::ReadFile(record).find("end") == std::string::npos; ++i) usleep(10000);
    EXPECT_NE(orvo::test::ReadFile(record).find("start " + folder + "/quillet.exe"), std::string::npos)
        << orvo::test::ReadFile(record);
    unsetenv("ORVO_RECORD_FILE");
}

}  // namespace
}  // namespace plenvo
