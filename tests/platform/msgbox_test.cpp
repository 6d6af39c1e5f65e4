/*
 * Drives the message-box layer without a display. Answers come from the comma-separated
 * ORVO_MSGBOX_ANSWERS list, one entry used per box. Each box is appended as a line to the file
 * named by ORVO_MSGBOX_LOG, and an installed presenter is asked only when no log is set. The
 * fixture resets the answer position and removes the presenter around each test so no state
 * carries over.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/winapi/msgbox.h"
#include "support/test_env.h"

namespace {

namespace mb = orvo::msgbox;
using mb::Answer;
using mb::Buttons;

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        mb::ResetScriptedAnswers();
        mb::InstallPresenter(nullptr);
        log_ = orvo::test::TestRoot() + "/boxes.log";
        // Every test starts with logging on, which keeps any presenter from being consulted.
        setenv("ORVO_MSGBOX_LOG", log_.c_str(), 1);
    }
    void TearDown() override { mb::InstallPresenter(nullptr); }

    std::string log_;
};

TEST_F(MessageBoxes, AnswersComeFromTheListInOrder) {
    // Entries are trimmed and matched without letter case, so " CANCEL" answers Cancel. An entry
    // that is empty, unknown or not a button of the box still uses up its place and yields the
    // box's default, so "yes" at the seventh box answers Ok.
    setenv("ORVO_MSGBOX_ANSWERS", "yes, CANCEL,,retry,ok,bogus,yes", 1);
    const std::pair<Buttons, Answer> boxes[] = {
        {Buttons::YesNo, Answer::Yes},
        {Buttons::OkCancel, Answer::Cancel},
        {Buttons::YesNoCancel, Answer::No},     // empty entry: the default
        {Buttons::RetryCancel, Answer::Retry},
        {Buttons::Ok, Answer::Ok},
        {Buttons::YesNo, Answer::No},           // unknown word: the default
        {Buttons::Ok, Answer::Ok},              // "yes" is no button of an OK box
        {Buttons::YesNo, Answer::No},           // list used up
        {Buttons::Ok, Answer::Ok},
        {Buttons::OkCancel, Answer::Cancel},
        {Buttons::RetryCancel, Answer::Cancel},
    };
    for (const auto& [buttons, expected] : boxes) EXPECT_EQ(mb::Show("Message", "text", buttons), expected);
}

// Abort/Retry/Ignore boxes take each of their three answers from the list,
// never one they do not offer; unanswered they abort.
TEST_F(MessageBoxes, AbortRetryIgnoreAnswersFromTheList) {
    // "ok" and "cancel" are no buttons of this box and fall back to Abort, its default.
    setenv("ORVO_MSGBOX_ANSWERS", "abort,Retry,IGNORE,ok,cancel,ignore", 1);
    const std::pair<Buttons, Answer> boxes[] = {
        {Buttons::AbortRetryIgnore, Answer::Abort},  {Buttons::AbortRetryIgnore, Answer::Retry},
        {Buttons::AbortRetryIgnore, Answer::Ignore}, {Buttons::AbortRetryIgnore, Answer::Abort},  // ok
        {Buttons::AbortRetryIgnore, Answer::Abort},  // cancel
        {Buttons::OkCancel, Answer::Cancel},         // ignore is no button of an OK/Cancel box
        {Buttons::AbortRetryIgnore, Answer::Abort},  // list used up
    };
    for (const auto& [buttons, expected] : boxes) EXPECT_EQ(mb::Show("Message", "text", buttons), expected);
}

TEST_F(MessageBoxes, ANewListStartsFromItsFirstAnswer) {
    setenv("ORVO_MSGBOX_ANSWERS", "yes", 1);
    EXPECT_TRUE(mb::AskYesNo("Q", "first"));
    // The one-entry list is used up, so this box gets its default, No.
    EXPECT_FALSE(mb::AskYesNo("Q", "second"));
    // A changed value is read again from its first entry.
    setenv("ORVO_MSGBOX_ANSWERS", "yes,yes", 1);
    EXPECT_TRUE(mb::AskYesNo("Q", "third"));
}

TEST_F(MessageBoxes, EachBoxIsOneLineOfTheLog) {
    mb::Message("Invalid token.");
    mb::Show("Retry", "Unable to write /x.\nPress OK to retry.\r\n", Buttons::OkCancel);
    mb::Show("Software Update", R"(C:\temp\x)", Buttons::Ok, mb::Icon::Warning);
    // Caption and text are joined by a tab. Line feeds and carriage returns in the text are
    // written as backslash escapes so each box stays on one line, while backslashes pass through
    // unchanged.
    EXPECT_EQ(orvo::test::ReadFile(log_),
              "Message\tInvalid token.\n"
              "Retry\tUnable to write /x.\\nPress OK to retry.\\r\\n\n"
              "Software Update\tC:\\temp\\x\n");
}

TEST_F(MessageBoxes, PresenterAsksOnlyWithoutTheLog) {
    std::vector<std::string> shown;
    mb::InstallPresenter([&](const std::string& caption, const std::string& text, Buttons, mb::Icon) {
        shown.push_back(caption + "|" + text);
        return Answer::Yes;
    });
    // The log is still set, so the presenter is skipped and the box takes its default, No.
    EXPECT_FALSE(mb::AskYesNo("Logged", "not shown"));
    unsetenv("ORVO_MSGBOX_LOG");
    EXPECT_TRUE(mb::AskYesNo("Shown", "asked"));
    EXPECT_EQ(shown, std::vector<std::string>{"Shown|asked"});
}

}  // namespace
