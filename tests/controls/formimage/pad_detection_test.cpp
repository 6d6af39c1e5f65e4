// SetImage with 999 against the scripted pad: which surface the signature
// area takes, the layout it loads, what it writes to the driver's ini, the
// pad calls in order and the trace.
#include <gtest/gtest.h>

#include "pad_support.h"
#include "support/test_env.h"

namespace plenvo {
namespace {

using test::InOrder;
using test::Joined;
using test::PadFixture;

// One row of pad detection: the pad script and pre-start settings, then what SetImage(999) must
// leave behind.
struct Scenario {
    const char* name;
    std::string script;
    std::string setting;   // "WexmoorModel"
    std::string iniModel;  // the driver ini before the start ("" none)
    // Drives several checks at once: pad surface against ink surface, CurrentImage 998 or 999,
    // InkInputMode 2 or 1, and PadStarted.
    bool padShown;
    // Expected values of the SPWRITE_LCDIMAGE and SPTOP_SIGNAREA properties, read back after
    // SetImage.
    int16_t writeLcdImage;
    int16_t topSignArea;
    std::string iniAfter;  // "" when no ini is written
    // Must all appear in this order among the pad calls, not necessarily adjacent.
    std::vector<std::string> calls;
    // Each entry is checked alone and must not appear anywhere among the calls.
    std::vector<std::string> notCalls;
    // Trace lines that must appear in this order.
    std::vector<std::string> traces;
};

// gtest prints a parameter through PrintTo, so failure messages show only the row name instead of
// the whole row.
void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

const std::vector<Scenario>& Scenarios() {
    // Built once on first use. ForcedModelWithoutPad has connected = 0, yet the model setting
    // makes the control assume a pad. Model1x5FixesTheDriverIni starts with a 4X3 ini, gets model
    // 11, and must rewrite the ini as 1X5.
    static const std::vector<Scenario> table = {
        {"NoPad", "connected = 0\ncomtest = 0\n", "", "", false, 0, 0, "", {"pad put 28 I2 1", "pad get 139 -> BOOL false", "pad put 51 BOOL true"},
         {"pad get 115"},
         {"SetImage 999",
          "  >>QuilletGetTabletConnected - TabletConnectQuery returned FALSE - trying alternate method",
          "  >>QuilletGetTabletConnected - setting m_bWexmoorTabletDetected to False",
          "  >>QuilletGetTabletConnected - TabletComTest and TabletConenctQuery returned FALSE - tablet NOT connected!",
          "  >>SetImage end. Quillet1.Visible=False InkPicture1.Visible=True"}},
        {"PadFoundByComTest", "connected = 0\ncomtest = 1\nmodel = 8\n", "", "PennaroLCD4X3", true, 1, 50, "PennaroLCD4X3",
         {"pad put 51 BOOL true", "pad put 28 I2 1", "pad get 28 -> I2 1"},
         {},
         {"  >>QuilletGetTabletConnected - TabletComTest returned TRUE - tablet connected!",
          "  >>QuilletGetTabletConnected - setting m_bWexmoorTabletDetected to True"}},
        {"DisabledBySetting", "connected = 1\n", "none", "", false, 0, 0, "", {}, {"pad get 139", "pad put 28"},
         {"QuilletGetTabletConnected - returning FALSE do to regsitry DISABLE",
          "  >>SetImage end. Quillet1.Visible=False InkPicture1.Visible=True"}},
        {"ForcedModelWithoutPad", "connected = 0\n", "PennaroLCD4X3", "", true, 1, 50, "", {"pad call 106 I2 67"},
         {"pad get 139", "pad get 115"},
         {"QuilletGetTabletConnected - returning TRUE do to regsitry override",
          "QuilletGetTabletModel - Tablet ASSUMED Connected because of REGISTRY! Model # = 0 Model Name = "
          "PennaroLCD4X3",
          "QuilletLoad4x3Defaults",
          "  >>QuilletInitControl .KeyPadAddHotSpot Asc(\"C\"), 1, 135,10,80,30 called",
          "  >>QuilletInitControl .KeyPadAddHotSpot Asc(\"A\"), 1, 5,10,80,30 called",
          "  >>QuilletInitControl .SetSigWindow 1, 0, 50, 240,58 called",
          "  >>QuilletInitControl .LCDSetWindow 0, 50, 240,58 called",
          "  >>SetImage end. Quillet1.Visible=True InkPicture1.Visible=False"}},
        {"Model4x3", "connected = 1\nmodel = 8\n", "", "PennaroLCD4X3", true, 1, 50, "PennaroLCD4X3",
         {"pad put 28 I2 1", "pad get 139 -> BOOL true", "pad put 28 I2 0", "pad get 115 -> I4 8",
          "pad put 60 I2 2", "pad put 50 I2 6", "pad put 54 BOOL false", "pad call 113 I2 3",
          "pad call 137 I2 1 I4 630 I4 540", "pad call 116 R8 100 R8 0.03 R8 0", "pad call 149 I2 1",
          "pad put 26 I2 3", "pad call 67", "pad call 105 I2 0 I2 0 I2 0 I2 240 I2 128", "pad call 113 I2 3",
          "pad call 106 I2 67 I2 1 I2 135 I2 10 I2 80 I2 30", "pad call 106 I2 65 I2 1 I2 5 I2 10 I2 80 I2 30",
          "pad call 100 I2 1 I2 0 I2 50 I2 240 I2 58", "pad call 101 I2 0 I2 50 I2 240 I2 58"},
         {"pad call 119"},
         {"QuilletInit", "  >>QuilletInit - m_bWexmoorTabletDetected was defaulted = False",
          "  >>QuilletInit - calling QuilletGetTabletConnected", "  >>QuilletInit - Tablet Connected!",
          "  >>QuilletGetTabletModel set tabletstate = 1", "  >>QuilletGetTabletModel get tabletstate = 1",
          "QuilletGetTabletModel - Tablet Connected! Model # = 8 Model Name = PennaroLCD4X3",
          "  >>QuilletInit - Model = PennaroLCD4X3", "QuilletLoadDefaults",
          "  >>QuilletLoadDefaults Tablet Connected - Model = PennaroLCD4X3", "QuilletLoad4x3Defaults",
          "QuilletInitControl", "  >>QuilletInitControl TABLET CONNECTED!", "  >>QuilletInitControl .ClearTablet",
          "  >>QuilletInitControl Calling QuilletRefreshLCD",
          "QuilletRefreshLCD - for supported model = PennaroLCD4X3",
          "  >>QuilletInitControl Properties: .SigCompressionMode=1 .DisplayMode=3 .SetEventEnableMask=0 "
          ".JustifyX=100 .JustifyY=100 .JustifyMode=20",
          "  >>SetImage end. Quillet1.Visible=True InkPicture1.Visible=False"}},
        {"Model1x5FixesTheDriverIni", "connected = 1\nmodel = 11\n", "", "PennaroLCD4X3", true, 0, 1, "PennaroLCD1X5",
         {"pad get 115 -> I4 11", "pad call 119", "pad put 28 I2 1", "pad put 28 I2 0", "pad put 60 I2 2"},
         {"pad call 106", "pad call 101", "pad call 104"},
         {"  >>QuilletInit - Model = PennaroLCD1X5", "  >>QuilletInit - WRONG MODEL! - Model = PennaroLCD1X5",
          "  >>QuilletInit set tabletstate = 1", "  >>QuilletInit get tabletstate = 1",
          "  >>QuilletInit set tabletstate = 0", "  >>QuilletInit get tabletstate = 0", "QuilletLoadR582Defaults"}},
        {"UnknownModelTakesTheIniModel", "connected = 1\nmodel = 12\n", "", "PennaroLCD4X3", true, 1, 50,
         "PennaroLCD4X3", {"pad get 115 -> I4 12"}, {"pad call 119"},
         {"  >>QuilletGetTabletModel - unsupported model number (12) - using default",
          "QuilletGetTabletModel - Tablet Connected! Model # = 12 Model Name = unknown",
          "  >>QuilletInit - Model = PennaroLCD4X3", "QuilletLoad4x3Defaults",
          "QuilletRefreshLCD - for supported model = PennaroLCD4X3"}},
        {"UnknownModelWithoutIniTakesTheDefault", "connected = 1\nmodel = 3\n", "", "", true, 0, 1, "",
         {"pad get 115 -> I4 3"}, {},
         {"  >>QuilletInit - Model = PennaroLCD1X5", "QuilletLoadR582Defaults"}},
        {"PadThatNeverEntersCapture", "connected = 1\nmodel = 8\nrefuse-capture = 1000\n", "", "PennaroLCD4X3", true,
         1, 50, "PennaroLCD4X3", {"pad refused capture", "pad get 139 -> BOOL true"}, {},
         {"  >>QuilletGetTabletModel get tabletstate = 0", "QuilletLoad4x3Defaults"}},
    };
    return table;
}

class PadDetection : public ::testing::TestWithParam<Scenario> {
protected:
    // Stops the pad even when an ASSERT ends the test early.
    void TearDown() override { pad.Stop(); }
    PadFixture pad;
};

TEST_P(PadDetection, SetImage999) {
    const Scenario& s = GetParam();
    pad.Start(s.script);
    // The setting and the driver ini are written before MakeControl so the control's detection
    // reads them.
    if (!s.setting.empty()) PadFixture::SetModelSetting(s.setting);
    if (!s.iniModel.empty()) PadFixture::WriteDriverIni(s.iniModel);
    auto control = pad.MakeControl();
    // Forget comes after MakeControl, so the recorded calls and their order come only from
    // SetImage.
    pad.Forget();
    control->SetImage(999);

    const auto calls = pad.Calls();
    const auto trace = PadFixture::TraceLines(*control);
    EXPECT_EQ(control->Signature().Capture().PadShown(), s.padShown);
    // Exactly one of the two surfaces is visible.
    EXPECT_EQ(control->Signature().Ink().Visible(), !s.padShown);
    orvo::com::Variant value;
    control->GetProperty("CurrentImage", &value);
    EXPECT_EQ(value.i4(), s.padShown ? 998 : 999);
    control->GetProperty("InkInputMode", &value);
    EXPECT_EQ(value.i2(), s.padShown ? 2 : 1);
    control->GetProperty("SPWRITE_LCDIMAGE", &value);
    EXPECT_EQ(value.i2(), s.writeLcdImage);
    control->GetProperty("SPTOP_SIGNAREA", &value);
    EXPECT_EQ(value.i2(), s.topSignArea);
    EXPECT_EQ(control->Signature().Detection().PadStarted(), s.padShown);
    // An empty iniAfter means no ini may exist at all, as in UnknownModelWithoutIniTakesTheDefault
    // where the 1X5 default is never written.
    if (s.iniAfter.empty()) {
        EXPECT_FALSE(orvo::test::FileExists(PadFixture::DriverIni()));
    } else {
        // Searches for the TabletModel line anywhere in the file, and prints the whole file on
        // failure.
        EXPECT_NE(orvo::test::ReadFile(PadFixture::DriverIni()).find("TabletModel=" + s.iniAfter), std::string::npos)
            << orvo::test::ReadFile(PadFixture::DriverIni());
    }
    std::string missing;
    EXPECT_TRUE(InOrder(calls, s.calls, &missing)) << "missing call: " << missing << "\n" << Joined(calls);
    // A single-line InOrder succeeds if the call appears anywhere, so each unwanted call must make
    // it fail.
    for (const std::string& call : s.notCalls) {
        EXPECT_FALSE(InOrder(calls, {call}, &missing)) << "unexpected call: " << call << "\n" << Joined(calls);
    }
    EXPECT_TRUE(InOrder(trace, s.traces, &missing)) << "missing trace: " << missing << "\n" << Joined(trace);
}

// The row name becomes the test name, so names must be unique and contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, PadDetection, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace plenvo
