// The control's questions as scripts answer them through the prompt seam:
// how the amend/addend choice becomes the document's edit method.
#include <gtest/gtest.h>

#include <string>

#include "controls/signing/logic/signing_questions.h"
#include "platform/winapi/prompts.h"

namespace nimbrex {
namespace {

TEST(SigningQuestions, AmendAddendAnswersTheEditMethod) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "1"},         // AMEND
        {"1", "2"},         // ADDEND
        {"<cancel>", ""},   // closed without a choice
        {"2", ""},          // no such button
    };
    for (const auto& [answer, method] : cases) {
        orvo::prompt::SetScriptedAnswers({answer});
        EXPECT_EQ(AskAmendAddend("Lab result"), method) << answer;
    }
    orvo::prompt::SetScriptedAnswers({});
}

}  // namespace
}  // namespace nimbrex
