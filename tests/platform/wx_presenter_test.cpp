#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/debug.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/winapi/msgbox.h"
#include "platform/ui/wx_presenter.h"
#include "support/test_env.h"
#include "support/wx_toolkit.h"

namespace {

[[maybe_unused]] auto* const g_toolkit = orvo::test::StartWxToolkit("platform_ui_tests");

// The labels of the buttons of the modal box on the screen (mnemonics
// dropped); clicks the one labelled `click` when there is one.
std::vector<std::string> ButtonsOfTheBox(const std::string& click) {
    std::vector<std::string> labels;
    for (wxWindow* top : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(top);
        if (!dialog || !dialog->IsModal()) continue;
        wxButton* chosen = nullptr;
        std::vector<wxWindow*> pending(dialog->GetChildren().begin(), dialog->GetChildren().end());
        while (!pending.empty()) {
            wxWindow* child = pending.back();
            pending.pop_back();
            for (wxWindow* inner : child->GetChildren()) pending.push_back(inner);
            auto* button = dynamic_cast<wxButton*>(child);
            if (!button) continue;
            labels.push_back(std::string(wxStripMenuCodes(button->GetLabel()).utf8_str()));
            if (labels.back() == click) chosen = button;
        }
        if (chosen) {
            wxCommandEvent event(wxEVT_BUTTON, chosen->GetId());
            event.SetEventObject(chosen);
            chosen->GetEventHandler()->ProcessEvent(event);
        }
    }
    return labels;
}

// Style 2 of a page's message box: the three buttons, each answering as
// itself; closing the box aborts.
TEST(WxPresenter, AbortRetryIgnoreBoxesOfferAndAnswerEachButton) {
    orvo::test::ResetTestEnvironment();
    orvo::msgbox::InstallWxPresenter();
    using orvo::msgbox::Answer;
    const std::pair<const char*, Answer> cases[] = {
        {"Abort", Answer::Abort}, {"Retry", Answer::Retry}, {"Ignore", Answer::Ignore}, {"", Answer::Abort}};
    for (const auto& [click, expected] : cases) {
        std::vector<std::string> labels;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            labels = ButtonsOfTheBox(click);
            if (labels.empty()) return;
            timer.Stop();
            if (*click == '\0') {
                for (wxWindow* top : wxTopLevelWindows) {
                    if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog && dialog->IsModal()) dialog->Close();
                }
            }
        });
        timer.Start(50);
        const Answer answer = orvo::msgbox::Show("Question", "Could not read the page.",
                                                 orvo::msgbox::Buttons::AbortRetryIgnore, orvo::msgbox::Icon::Warning);
        timer.Stop();
        std::sort(labels.begin(), labels.end());
        EXPECT_EQ(labels, (std::vector<std::string>{"Abort", "Ignore", "Retry"})) << click;
        EXPECT_EQ(answer, expected) << click;
    }
    orvo::msgbox::InstallPresenter(nullptr);
}

// A failed assert must land in the debugger output, never in a dialog that
// would hold a run without a person in front of it.
TEST(WxPresenter, AssertsGoToTheDebuggerOutput) {
    orvo::msgbox::InstallWxPresenter();
    const std::string file = orvo::test::TestRoot() + "/debug.txt";
    setenv("ORVO_DEBUG_OUTPUT", file.c_str(), 1);
    wxFAIL_MSG("checked failure");
    unsetenv("ORVO_DEBUG_OUTPUT");
    const std::string logged = orvo::test::ReadFile(file);
    EXPECT_NE(logged.find("wx assert"), std::string::npos) << logged;
    EXPECT_NE(logged.find("checked failure"), std::string::npos) << logged;
}

}  // namespace
