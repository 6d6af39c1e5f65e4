// The one seam for modal message boxes and yes/no prompts.
//
// A user interface installs a presenter once at start-up (kelvor: a wx
// dialog). When ORVO_MSGBOX_LOG names a file nothing is shown: a line
// "caption<TAB>text" is appended to that file and the next answer of
// ORVO_MSGBOX_ANSWERS (comma list of ok/yes/no/cancel/retry/abort/ignore) is
// returned; without a listed answer the box's DefaultAnswer. With neither a
// presenter nor the log, the line goes to stderr and the default answer is
// returned.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace orvo::msgbox {

enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel, RetryCancel, AbortRetryIgnore };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Yes, No, Cancel, Retry, Abort, Ignore };

using Presenter = std::function<Answer(const std::string& caption, const std::string& text, Buttons, Icon)>;

void InstallPresenter(Presenter presenter);

// The answer when nobody is asked: Ok for a plain box, No for yes/no
// questions, Cancel for OK/Cancel and Retry/Cancel, Abort for
// Abort/Retry/Ignore, so that an unattended run never loops on a retry
// question.
Answer DefaultAnswer(Buttons buttons);

// Starts ORVO_MSGBOX_ANSWERS from its first answer again (tests). The list
// also starts over by itself whenever its text changes. A listed answer the
// box does not offer, or an unknown word, counts as the default.
void ResetScriptedAnswers();

// The answer as scripts and records name it: "ok", "yes", "no", "cancel"...
const char* AnswerName(Answer answer);
// The answer a script's word gives a box: the named button ("<cancel>" is
// Cancel), the default when the box does not offer it or the word names none.
Answer AnswerFromWord(const std::string& word, Buttons buttons);
// The next answer of ORVO_MSGBOX_ANSWERS for a box a container shows
// itself; nothing once the list is spent (or not set).
std::optional<Answer> TakeListedAnswer(Buttons buttons);

Answer Show(const std::string& caption, const std::string& text, Buttons buttons = Buttons::Ok,
            Icon icon = Icon::Information);
// Show without the ORVO_PROMPT_LOG record (see platform/winapi/prompts.h) that Show adds.
Answer ShowUnrecorded(const std::string& caption, const std::string& text, Buttons buttons, Icon icon);

// Shorthands.
inline void Message(const std::string& text) { Show("Message", text); }
inline bool AskYesNo(const std::string& caption, const std::string& text) {
    return Show(caption, text, Buttons::YesNo, Icon::Question) == Answer::Yes;
}

}  // namespace orvo::msgbox
