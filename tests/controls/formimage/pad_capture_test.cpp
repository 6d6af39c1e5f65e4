// A capture on the scripted pad from the icon click to the signature text,
// the text shown again by a fresh control, and a pad that never captures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "controls/formimage/logic/picture_io.h"
#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"
#include "pad_support.h"
#include "platform/helpers/base64.h"
#include "support/test_env.h"
#include "signature_access.h"

namespace plenvo {
namespace {

using test::InOrder;
using test::Joined;
using test::PadFixture;

// A saved pad picture text starts with this 16-character prefix. That is why JpegOf skips 16
// characters and the size checks subtract 16 before comparing with 8000.
constexpr char kPrefix[] = "Base64Signature:";

// Each test starts the scripted pad itself, either through StartCapture or directly. The fixture
// only owns the pad and the control and stops the pad afterwards.
class PadCapture : public ::testing::Test {
protected:
    // TearDown still runs after a failed ASSERT in the test body, so the scripted pad is stopped
    // either way.
    void TearDown() override { pad.Stop(); }
    // Reads the StrokeString property as text. It is empty when nothing was saved, as after a
    // cancel.
    std::string Stroke() const {
        orvo::com::Variant value;
        control->GetProperty("StrokeString", &value);
        return value.bstr();
    }
    // A non-kOk result from GetImageQuality is a non-fatal failure. The quality comes back as
    // text, "100" or "0" in these tests.
    std::string Quality() {
        orvo::com::Variant value;
        EXPECT_EQ(control->CallMethod("GetImageQuality", {}, &value), orvo::com::kOk);
        return value.bstr();
    }
    // Starts a capture on a 4x3 pad whose person signs at 5 s and then
    // touches `touch` (an LCD point) at 6 s.
    void StartCapture(const std::string& touch, int width = 200, int height = 60) {
        // The script gives one stroke through three points at 5000 ms and a pen touch at 6000 ms.
        // Neither is delivered until the test advances pad.loop past those times.
        pad.Start("connected = 1\nmodel = 8\nevents = 5000 stroke 100,100 900,500 1700,200; 6000 pen " + touch + "\n");
        control = pad.MakeControl();
        // Runs the pad detection; with model 8 the 4x3 layout and its accept and cancel hot spots
        // are loaded, as the detection scenarios check.
        control->SetImage(999);
        // Sets the picture size in pixels. The 900 x 600 used by the second test is what pushes
        // the text past 8000 characters.
        control->CallMethod("SetInkSize", {orvo::com::Variant::I4(width), orvo::com::Variant::I4(height)});
        test::Drive(*control).IconMouseDown(1);
        // A visible accept icon means the capture has begun. Being an ASSERT in a void helper, a
        // failure only returns from StartCapture, and the test body still runs.
        ASSERT_TRUE(control->Signature().Capture().AcceptIcon().visible);
        // Drops the events raised while starting, so the tests compare only the events raised by
        // the capture itself.
        pad.events.clear();
    }

    PadFixture pad;
    std::shared_ptr<PlenvoCtrl> control;
};

// The JPEG inside a pad picture text.
std::string JpegOf(const std::string& text) {
    std::string bytes;
    orvo::base64::Decode(text.substr(16), &bytes);
    return bytes;
}

TEST_F(PadCapture, AcceptHotSpotSavesAJpegTextThatAFreshControlShows) {
    StartCapture("40,20");  // inside the accept button at (5, 10), 80 x 30
    // The debug copies land in this mapped local folder, while the trace below still reports the
    // Windows path.
    const std::string debugFolder = orvo::paths::MapWindowsPath("C:\\temp");
    orvo::files::MakeFolders(debugFolder, 0755);
    // An old debug picture readable by all is narrowed too.
    orvo::test::WriteFile(debugFolder + "/plenvox.jpg", "old");
    ::chmod((debugFolder + "/plenvox.jpg").c_str(), 0644);
    // The annotation is set before the clock moves, so it is in place when the 6 s touch triggers
    // the save.
    control->CallMethod("QuilletSetAnnotation", {orvo::com::Variant::BStr("Signed"), orvo::com::Variant::BStr("A. Person"),
                                                 orvo::com::Variant::BStr("1/2/2026"), orvo::com::Variant::BStr("ID 7")});
    // 7000 ms passes both scripted times: the stroke at 5 s and the accept touch at 6 s.
    pad.loop.Advance(7000);
    const std::string text = Stroke();
    // rfind with position 0 is a starts-with check; on failure only the first 40 characters are
    // printed.
    ASSERT_EQ(text.rfind(kPrefix, 0), 0u) << text.substr(0, 40);
    // At 200 x 60 the base64 part fits under 8000 characters at full quality, which the next line
    // confirms as "100".
    EXPECT_LT(text.size() - 16, 8000u);
    EXPECT_EQ(Quality(), "100");
    // Exactly one signature change, since StartCapture cleared the earlier events.
    EXPECT_EQ(pad.events, std::vector<orvo::com::DispId>{kEventSignatureChange});
    EXPECT_TRUE(control->Signature().SignaturePresent());
    EXPECT_FALSE(control->Signature().Capture().AcceptIcon().visible);

    // The debug copies hold the signature: readable by their user only.
    for (const char* name : {"/plenvox.bmp", "/plenvox.jpg"}) {
        struct stat info {};
        ASSERT_EQ(::stat((debugFolder + name).c_str(), &info), 0) << name;
        // Masks the permission bits: 0600 is owner read and write only, and the old 0644 JPG must
        // have been narrowed to it too.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
    // A BMP file starts with the bytes "BM".
    EXPECT_EQ(orvo::test::ReadFile(debugFolder + "/plenvox.bmp").rfind("BM", 0), 0u);

    // djpeg reads it: a real JPEG of the pad's image size.
    const std::string jpeg = orvo::test::MakeTempFolder() + "/sig.jpg";
    orvo::test::WriteFile(jpeg, JpegOf(text));
    std::string pnm;
    // A zero exit and PNM output beginning with "P" show that djpeg decodes the bytes as a JPEG.
    ASSERT_EQ(orvo::test::RunProgram({"djpeg", "-pnm", jpeg}, &pnm), 0);
    EXPECT_EQ(pnm.rfind("P", 0), 0u);

    // InOrder stores in `missing` the first expected line it could not find after the previous
    // match.
    std::string missing;
    const auto trace = PadFixture::TraceLines(*control);
    // The lines must appear in this order but need not be adjacent. The Data lines must carry the
    // exact text length and the full text.
    EXPECT_TRUE(InOrder(trace,
                        {"Quillet1_PenDown", "QuilletSave", "  >>QuilletSave set tabletstate = 0",
                         "  >>QuilletSave get tabletstate = 0", "  >>QuilletSave - CreateTempFile ",
                         "  >>QuilletSave - WriteImageFile ", "  >>QuilletSave - Saved Debug BMP Image = C:\\temp\\plenvox.bmp",
                         "  >>QuilletSave - Kill Temp File ", "  >>QuilletSave - Saved Debug JPG Image = C:\\temp\\plenvox.jpg",
                         "  >>QuilletSave - RaiseEvent onsignaturechange",
                         "  >>QuilletSave - Data = " + std::to_string(text.size()) + " bytes at 100 quality",
                         "  >>QuilletSave - Data:  " + text, "  >>Quillet1_PenDown Calling QuilletRefreshLCD"},
                        &missing))
        << missing << "\n" << Joined(trace);

    // A fresh control shows the same picture and leaves StrokeString alone.
    auto fresh = pad.MakeControl();
    // Loading the saved text into a control that never captured must reproduce the picture.
    test::Drive(*fresh).SetSignature(text);
    orvo::com::Variant value;
    fresh->GetProperty("CurrentImage", &value);
    EXPECT_EQ(value.i4(), 998);
    fresh->GetProperty("StrokeString", &value);
    // Showing a loaded text leaves StrokeString empty; only a capture fills it.
    EXPECT_EQ(value.bstr(), "");
    EXPECT_TRUE(fresh->Signature().Texts().Visible());
    // Decodes the same JPEG independently so its size can be compared with what the fresh control
    // shows.
    auto shown = PictureFromBytes(JpegOf(text));
    ASSERT_TRUE(shown);
    EXPECT_EQ(fresh->Signature().Texts().SignaturePicture().Image().Width(), shown->Width());
    EXPECT_EQ(fresh->Signature().Texts().SignaturePicture().Image().Height(), shown->Height());
}

TEST_F(PadCapture, AcceptIconSavesAndCancelHotSpotGoesBackToIdle) {
    StartCapture("150,20", 900, 600);  // the cancel button at (135, 10)
    pad.loop.Advance(7000);
    // Touching the cancel spot saves nothing, so the text stays empty.
    EXPECT_EQ(Stroke(), "");
    EXPECT_FALSE(control->Signature().Capture().AcceptIcon().visible);
    std::string missing;
    EXPECT_TRUE(InOrder(PadFixture::TraceLines(*control), {"Quillet1_PenDown", "QuilletResetControl"}, &missing));

    // Again, ended on the accept icon.
    test::Drive(*control).IconMouseDown(1);
    // A ControlError from the accept click is reported with the pad calls instead of ending the
    // test, so the checks below still run.
    try {
        test::Drive(*control).AcceptIconClick();
    } catch (const ControlError& error) {
        ADD_FAILURE() << error.description << "\n" << Joined(pad.Calls());
    }
    EXPECT_EQ(Stroke().rfind(kPrefix, 0), 0u);
    // 900 x 600 pixels stay over 8000 characters even at quality 10: that
    // text is kept and reported as quality 0.
    EXPECT_GE(Stroke().size() - 16, 8000u);
    // Quality 0 is the report for a text that stayed over the limit.
    EXPECT_EQ(Quality(), "0");
    EXPECT_TRUE(InOrder(PadFixture::TraceLines(*control),
                        {"  >>QuilletSave - Data = " + std::to_string(Stroke().size()) + " bytes at 0 quality"},
                        &missing));
    // After the icon-ended save, focus goes back to the Focus target.
    EXPECT_EQ(control->Signature().Capture().Focus(), FocusTarget::Focus);
}

// refuse-capture keeps the scripted pad from ever entering capture mode.
TEST_F(PadCapture, PadThatNeverCapturesIsTriedTenTimesASecondApart) {
    pad.Start("connected = 1\nmodel = 8\nrefuse-capture = 1000\n");
    control = pad.MakeControl();
    control->SetImage(999);
    const int64_t before = pad.loop.NowMs();
    test::Drive(*control).IconMouseDown(1);
    // The capture attempt moves the loop clock by exactly 10000 ms: ten tries one second apart.
    EXPECT_EQ(pad.loop.NowMs() - before, 10000);
    const auto trace = PadFixture::TraceLines(*control);
    // Counts the exact retry trace line: exactly 10 retries.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "  >>QuilletCaptureSignature set tabletstate = 1 (retry)"), 10);
    // A single message box reports the failure, not one per try.
    ASSERT_EQ(pad.host.boxes.size(), 1u);
    EXPECT_EQ(pad.host.boxes[0].text.rfind("QuilletCaptureSignature Error - cannot set tablet mode!", 0), 0u);
    EXPECT_EQ(pad.events, std::vector<orvo::com::DispId>{kEventSignatureChange});  // the clear
}

TEST_F(PadCapture, LegacyTextIsLoadedIntoThePadAndSavedAsAPicture) {
    pad.Start("connected = 1\nmodel = 8\n");
    control = pad.MakeControl();
    control->SetImage(999);
    // A clear pad text of one stroke behind "WEXMOOR", two characters and ":".
    const std::string padText = "5153010100020064006400E803C800";
    // Forget drops the pad calls recorded so far, so Calls lists only those made from SetSignature
    // on.
    pad.Forget();
    test::Drive(*control).SetSignature("WEXMOORxy:" + padText);
    EXPECT_EQ(Stroke().rfind(kPrefix, 0), 0u);
    std::string missing;
    EXPECT_TRUE(InOrder(pad.Calls(), {"pad put 17 I2 1", "pad put 32 I2 5", "pad put 49 BSTR \"" + padText},
                        &missing))
        << missing << "\n" << Joined(pad.Calls());
    // The 10 in the trace equals the length of the header "WEXMOORxy:" (7 + 2 + 1).
    EXPECT_TRUE(InOrder(PadFixture::TraceLines(*control), {"OrigWexmoorString 10 " + padText}, &missing)) << missing;
}

}  // namespace
}  // namespace plenvo

namespace plenvo {
namespace {

// The pad's first event alternates the icons of the current state.
TEST(PadIcons, FirstEventBlinksTheIconsOfTheState) {
    // Each case holds a pad script, a lambda that puts the control into a state, and the expected
    // visibility of the three icons after the first pad event.
    struct Case {
        const char* name;
        std::string script;
        std::string setting;
        std::function<void(PlenvoCtrl&)> state;
        bool icon, accept, cancel;
    };
    const Case cases[] = {
        {"idle pad", "connected = 1\nmodel = 8\n", "", [](PlenvoCtrl&) {}, true, false, false},
        {"capturing", "connected = 1\nmodel = 8\n", "", [](PlenvoCtrl& c) { test::Drive(c).IconMouseDown(1); }, false,
         true, true},
        {"signature present", "connected = 1\nmodel = 8\n", "",
         [](PlenvoCtrl& c) {
             // Capture, then accept on the icon. With no scripted strokes, the accept icon is
             // expected hidden and the cancel icon shown.
             test::Drive(c).IconMouseDown(1);
             test::Drive(c).AcceptIconClick();
         },
         false, false, true},
        {"no pad", "connected = 0\n", "", [](PlenvoCtrl&) {}, false, false, true},
        {"disabled control", "connected = 1\nmodel = 8\n", "", [](PlenvoCtrl& c) { c.Disable(); }, false, false,
         false},
    };
    // Each case gets its own fixture, started and stopped inside the loop, so no pad state carries
    // over between cases.
    for (const Case& k : cases) {
        test::PadFixture pad;
        pad.Start(k.script);
        auto control = pad.MakeControl();
        control->SetImage(999);
        // The state is set up before any pad event, so the first event blinks the icons of that
        // state.
        k.state(*control);
        SignatureEngine& engine = test::Drive(*control);
        const plenvo::PadCapture& area = engine.Capture();
        engine.PadEvent(padid::kEventPadNotify);
        EXPECT_EQ(area.PadIcon().visible, k.icon) << k.name;
        EXPECT_EQ(area.AcceptIcon().visible, k.accept) << k.name;
        EXPECT_EQ(area.CancelIcon().visible, k.cancel) << k.name;
        // The next event hides them all (a disabled control ignores both).
        engine.PadEvent(padid::kEventPadNotify);
        EXPECT_FALSE(area.PadIcon().visible || area.AcceptIcon().visible || area.CancelIcon().visible) << k.name;
        // A plain TEST has no TearDown, so each case stops its pad here; failed EXPECTs do not
        // skip this line.
        pad.Stop();
    }
}

TEST(PadIcons, DisabledPadStartsNoCaptureFromTheIcon) {
    test::PadFixture pad;
    pad.Start("connected = 1\nmodel = 8\n");
    // The setting is written after Start and before MakeControl, so the control's detection sees
    // "none" and disables the pad.
    test::PadFixture::SetModelSetting("none");
    auto control = pad.MakeControl();
    control->SetImage(999);
    // With the pad disabled, the ink surface is the one shown.
    EXPECT_TRUE(control->Signature().Ink().Visible());
    pad.Forget();
    test::Drive(*control).IconMouseDown(1);
    EXPECT_FALSE(control->Signature().Capture().AcceptIcon().visible);
    std::string missing;
    // The DisabledBySetting scenario also must never see a "pad put 28" call; here it is never
    // recorded after the icon click.
    EXPECT_FALSE(test::InOrder(pad.Calls(), {"pad put 28 I2 1"}, &missing));
    pad.Stop();
}

}  // namespace
}  // namespace plenvo
