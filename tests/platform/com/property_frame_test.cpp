// The property frame without a window: dialog units to pixels, what its
// buttons do to the pages' exchanges, the frame answered as a prompt, and
// the container's refusals before anything is shown.
#include <gtest/gtest.h>

#include "platform/com/object_loader.h"
#include "platform/com/property_frame.h"
#include "platform/winapi/prompts.h"
#include "support/test_env.h"

namespace orvo::com {
namespace {

TEST(DialogUnits, ConvertWithTheFontsBaseUnitsRoundingToTheNearestPixel) {
    // 52 letters 312 px wide: 6 px average; 345 px: 6.63, rounds to 7.
    EXPECT_EQ(BaseUnitsFromFont(312, 13).x, 6);
    EXPECT_EQ(BaseUnitsFromFont(345, 13).x, 7);
    // The vertical base unit is the font height as passed.
    EXPECT_EQ(BaseUnitsFromFont(345, 13).y, 13);
    // Horizontal dialog units scale by base.x / 4 and vertical ones by base.y / 8, with halves
    // rounding up: 250 * 7 / 4 = 437.5 gives 438, and 7 * 6 / 4 = 10.5 gives 11.
    const struct {
        DialogBaseUnits base;
        Rect units;
        Rect pixels;
    } cases[] = {
        {{6, 13}, {0, 0, 250, 62}, {0, 0, 375, 101}},  // 62 * 13 / 8 = 100.75
        {{7, 16}, {0, 0, 250, 62}, {0, 0, 438, 124}},  // 437.5 rounds up
        {{6, 13}, {7, 25, 243, 49}, {11, 41, 365, 80}},
        {{8, 16}, {-4, -8, 4, 8}, {-8, -16, 8, 16}},
    };
    for (const auto& c : cases) {
        const Rect got = DialogToPixels(c.units, c.base);
        EXPECT_EQ(got.left, c.pixels.left);
        EXPECT_EQ(got.top, c.pixels.top);
        EXPECT_EQ(got.right, c.pixels.right);
        EXPECT_EQ(got.bottom, c.pixels.bottom) << c.units.bottom << " at " << c.base.y;
    }
}

// Counts Apply calls and answers each with the HResult given at construction, so one page can be
// made to fail its exchange.
class CountingPage : public PropertyPage {
public:
    explicit CountingPage(HResult answer = kOk) : answer_(answer) {}
    PageDescription Description() const override {
        PageDescription page;
        page.caption = "General";
        page.texts = {{Rect{7, 7, 100, 15}, "Nothing to set"}};
        return page;
    }
    HResult Apply() override {
        ++exchanges;
        return answer_;
    }
    int exchanges = 0;

private:
    HResult answer_;
};

TEST(PropertyFrame, OkAndApplyRunTheExchangeAndOnlyOkAndCancelClose) {
    using B = FrameButton;
    const struct {
        std::vector<B> presses;
        HResult exchange;
        int exchanges;
        bool closed;
        B closedBy;
    } cases[] = {
        {{B::Ok}, kOk, 1, true, B::Ok},
        {{B::Cancel}, kOk, 0, true, B::Cancel},
        {{B::Apply}, kOk, 1, false, B::Cancel},
        {{B::Apply, B::Apply, B::Ok}, kOk, 3, true, B::Ok},
        {{B::Apply, B::Cancel}, kOk, 1, true, B::Cancel},
        {{B::Ok, B::Apply, B::Ok}, kOk, 1, true, B::Ok},  // a closed frame takes no more presses
        // A failed exchange keeps the frame open for the user to mend the page.
        {{B::Ok}, kInvalidArg, 1, false, B::Cancel},
        {{B::Ok, B::Cancel}, kInvalidArg, 1, true, B::Cancel},
    };
    for (const auto& c : cases) {
        auto first = std::make_shared<CountingPage>(c.exchange);
        auto second = std::make_shared<CountingPage>();
        // Only the first page can fail; the second always answers kOk, so its count shows every
        // page is applied even when another fails.
        PropertyFrame frame("Test Properties", {first, second});
        HResult last = kOk;
        for (B press : c.presses) last = frame.Press(press);
        const std::string what = std::to_string(c.presses.size()) + " presses, first " + FrameButtonName(c.presses[0]);
        EXPECT_EQ(first->exchanges, c.exchanges) << what;
        EXPECT_EQ(second->exchanges, c.exchanges) << what << ": every page exchanges, a failure or not";
        EXPECT_EQ(frame.Closed(), c.closed) << what;
        // A frame that is still open reports Cancel from ClosedBy.
        EXPECT_EQ(frame.ClosedBy(), c.closedBy) << what;
        // When the exchange fails, a final Ok press returns the page's failure code rather than
        // kOk.
        if (c.exchange != kOk && c.presses.back() == B::Ok) {
            EXPECT_EQ(last, c.exchange) << what;
        }
    }
}

// PresentFrameAsPrompt feeds the scripted answers to the frame as presses until it closes. Names
// match in any case, "<cancel>" cancels, and a number picks a button by position in OK, Cancel,
// Apply, so "2" is Apply and "0" is OK. An unknown name, or running out of answers, closes the
// frame as Cancel.
TEST(PropertyFrame, AsAPromptTakesTheScriptsButtonsUntilOkOrCancel) {
    test::ResetTestEnvironment();
    const struct {
        std::vector<std::string> answers;
        int exchanges;
        FrameButton closedBy;
    } cases[] = {
        {{}, 0, FrameButton::Cancel},  // unanswered
        {{"OK"}, 1, FrameButton::Ok},
        {{"apply", "ok"}, 2, FrameButton::Ok},
        {{"Apply", "<cancel>"}, 1, FrameButton::Cancel},
        {{"2", "2", "0"}, 3, FrameButton::Ok},  // by index
        {{"Apply", "Close"}, 1, FrameButton::Cancel},  // no such button: nothing more applied
        {{"Apply"}, 1, FrameButton::Cancel},  // the answers end with the frame open
    };
    for (const auto& c : cases) {
        prompt::SetScriptedAnswers(c.answers);
        auto page = std::make_shared<CountingPage>();
        PropertyFrame frame("Test Properties", {page});
        PresentFrameAsPrompt(frame);
        const std::string what = std::to_string(c.answers.size()) + " answers";
        EXPECT_TRUE(frame.Closed()) << what;
        EXPECT_EQ(page->exchanges, c.exchanges) << what;
        EXPECT_EQ(frame.ClosedBy(), c.closedBy) << what;
    }
    // Clears the script so later tests start with no answers.
    prompt::SetScriptedAnswers({});
}

TEST(PropertyFrame, ThePromptIsRecordedWithTheCaptionTabsAndTexts) {
    test::ResetTestEnvironment();
    const std::string log = test::TestRoot() + "/prompts.log";
    // With ORVO_PROMPT_LOG set, each prompt shown is appended to that file as one line.
    setenv("ORVO_PROMPT_LOG", log.c_str(), 1);
    prompt::SetScriptedAnswers({"Apply", "OK"});
    PropertyFrame frame(PropertyFrameCaption("Test Control"), {std::make_shared<CountingPage>()});
    PresentFrameAsPrompt(frame);
    unsetenv("ORVO_PROMPT_LOG");
    // The fields are tab-separated: the kind, the caption, each page as its caption and texts
    // joined by ": " followed by the buttons joined by "|", then OkCancel and Question, then the
    // answer taken. PropertyFrameCaption appends " Properties" to the object name.
    const std::string line = "choice\tTest Control Properties\tGeneral: Nothing to set|OK|Cancel|Apply\tOkCancel\tQuestion\t";
    const std::string recorded = test::ReadFile(log);
    // The two presses give two lines in order that differ only in the answer.
    EXPECT_NE(recorded.find(line + "Apply\n" + line + "OK\n"), std::string::npos) << recorded;
}

TEST(PropertyFrame, TheContainerShowsNothingForPagesItCannotMake) {
    test::ResetTestEnvironment();
    int shown = 0;
    // Replaces the presenter with one that counts each frame shown and presses OK at once, so no
    // window is needed.
    InstallFramePresenter([&shown](PropertyFrame& frame) {
        ++shown;
        frame.Press(FrameButton::Ok);
    });
    // Registers the test control module so its class ids can be resolved as pages.
    ASSERT_EQ(RegisterServerModule(std::string(ORVO_LIB_DIR) + "/orvo-test-control.so"), kOk);
    const struct {
        std::vector<std::string> pages;
        HResult result;
        std::string outcome;
    } cases[] = {
        {{}, kOk, "no pages"},
        {{"{00000000-0000-0000-0000-00000000BEEF}"}, kClassNotRegistered, ""},
        {{"{3E1F6A52-8B0C-4D27-9E15-6C2A7B40D913}"}, kNoInterface, ""},  // a control, no page
        {{"{3E1F6A52-8B0C-4D27-9E15-6C2A7B40D914}", "{00000000-0000-0000-0000-00000000BEEF}"}, kClassNotRegistered, ""},
    };
    for (const auto& c : cases) {
        PropertyFrameRequest request;
        request.objectName = "Test Control";
        request.pageIds = c.pages;
        // The outcome starts as "stale" to show that OpenPropertyFrame overwrites it on each path,
        // failures included, where it becomes empty.
        std::string outcome = "stale";
        EXPECT_EQ(OpenPropertyFrame(request, &outcome), c.result) << c.pages.size();
        EXPECT_EQ(outcome, c.outcome);
    }
    // No case reached the presenter: with no pages the outcome is "no pages", and if any listed
    // page cannot be made, even after a good one, nothing is shown.
    EXPECT_EQ(shown, 0);
    PropertyFrameRequest request;
    request.pageIds = {"{3E1F6A52-8B0C-4D27-9E15-6C2A7B40D914}"};
    std::string outcome;
    EXPECT_EQ(OpenPropertyFrame(request, &outcome), kOk);
    EXPECT_EQ(shown, 1);
    // The outcome names the button that closed the frame.
    EXPECT_EQ(outcome, "OK");
    // Removes the counting presenter so it does not outlive this test.
    InstallFramePresenter(nullptr);
}

}  // namespace
}  // namespace orvo::com
