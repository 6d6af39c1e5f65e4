// The capture control without a script: what a person signs in the window
// reaches the caller in the scripted forms. The window is faked here.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/com/dispatch.h"
#include "tools/padcontrol/pad_controls.h"

namespace padcontrol {
namespace {

using orvo::com::Variant;

// Shared between the fixture and every view its factory makes: answer is what each capture
// returns, and askedFor records the field names asked for, in order.
struct FakeWindow {
    std::optional<CaptureInput> answer;
    std::vector<std::string> askedFor;
};

class FakeView : public CaptureView {
public:
    explicit FakeView(FakeWindow* window) : window_(window) {}
    // Returns a copy of the current answer, so a test can change or reset it between calls.
    std::optional<CaptureInput> Capture(const std::string& fieldName) override {
        window_->askedFor.push_back(fieldName);
        return window_->answer;
    }

private:
    FakeWindow* window_;
};

// Invokes the id as a method and fails the test, naming the id, unless the control returns kOk;
// the result is returned either way.
Variant Call(CaptureControl& control, orvo::com::DispId id, std::vector<Variant> args = {}) {
    Variant result;
    EXPECT_EQ(control.Invoke(id, orvo::com::kInvokeMethod, args, &result, nullptr), orvo::com::kOk) << id;
    return result;
}

class CaptureWithoutScript : public ::testing::Test {
protected:
    // With the variable cleared, a pad script from the caller's environment cannot replace the
    // faked window.
    void SetUp() override { unsetenv("ORVO_PAD_SCRIPT"); }
    CaptureViewFactory Factory() {
        return [this] { return std::make_unique<FakeView>(&window_); };
    }
    FakeWindow window_;
};

TEST_F(CaptureWithoutScript, AcceptedWindowGivesItsInkAndReason) {
    // A 500 x 150 area is a quarter of the pad's 2000 x 600 in each direction.
    window_.answer = CaptureInput{{{{10, 20}, {125, 75}}, {{499, 149}}}, 500, 150, "Approved by me"};
    CaptureControl control(Factory());
    // Call 9 passes the field name that the view is later asked for, and call 4 runs the capture.
    Call(control, 9, {Variant::BStr("Signature1")});
    EXPECT_TRUE(Call(control, 4).IsTrue());
    EXPECT_EQ(window_.askedFor, std::vector<std::string>{"Signature1"});
    // The window's points are scaled by 4 in both directions: (10,20) becomes (40,80), (125,75)
    // becomes (500,300) and (499,149) becomes (1996,596).
    EXPECT_EQ(Call(control, 3).bstr(), ClearText({{{40, 80}, {500, 300}}, {{1996, 596}}}));
    EXPECT_EQ(Call(control, 5).bstr(), "Approved by me");
    EXPECT_EQ(Call(control, 8).bstr(), "");
}

TEST_F(CaptureWithoutScript, CancelledWindowIsACancelledCaptureAndForgetsTheLastOne) {
    window_.answer = CaptureInput{{{{10, 20}}}, 500, 150, "first"};
    CaptureControl control(Factory());
    EXPECT_TRUE(Call(control, 4).IsTrue());
    // With no answer the view reports a cancel, and the first capture's strokes and reason must
    // not outlive it.
    window_.answer.reset();
    EXPECT_FALSE(Call(control, 4).IsTrue());
    EXPECT_EQ(Call(control, 3).bstr(), ClearText({}));
    EXPECT_EQ(Call(control, 5).bstr(), "");
}

TEST_F(CaptureWithoutScript, NoWindowIsACancel) {
    // An empty factory and one that makes no view must both give a false capture result.
    for (CaptureViewFactory factory : {CaptureViewFactory(), CaptureViewFactory([] { return nullptr; })}) {
        CaptureControl control(factory);
        EXPECT_FALSE(Call(control, 4).IsTrue());
    }
}

struct ScaleCase {
    const char* name;
    Strokes strokes;
    int width, height;
    Strokes expected;
};

class CaptureScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CaptureScale, OntoThePadArea) {
    EXPECT_EQ(StrokeBytes(ToPadUnits(GetParam().strokes, GetParam().width, GetParam().height)),
              StrokeBytes(GetParam().expected))
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureScale,
    ::testing::Values(ScaleCase{"corners", {{{0, 0}, {499, 149}}}, 500, 150, {{{0, 0}, {1996, 596}}}},
                      ScaleCase{"outside held at the edge", {{{-5, 200}, {900, -1}}}, 500, 150,
                                {{{0, 599}, {1999, 0}}}},
                      ScaleCase{"empty strokes dropped", {{}, {{250, 75}}, {}}, 500, 150, {{{1000, 300}}}},
                      ScaleCase{"no area", {{{1, 1}}}, 0, 150, {}}));

}  // namespace
}  // namespace padcontrol
