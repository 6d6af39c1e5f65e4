// The one seam for modal message boxes and yes/no prompts.
//
// A user interface installs a presenter once at start-up (kelvor: a wx
// dialog). When ORVO_MSGBOX_LOG names a file nothing is shown: a line
// "caption<TAB>text" is appended to that file and the next answer of
// ORVO_MSGBOX_ANSWERS (comma list of ok/yes/no/cancel) is returned; without a
// listed answer the default is ok, or no for a yes/no prompt. With neither a
// presenter nor the log, the line goes to stderr and the default answer is
// returned.
#pragma once

#include <functional>
#include <string>

namespace orvo::msgbox {

enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel, RetryCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Yes, No, Cancel, Retry };

using Presenter = std::function<Answer(const std::string& caption, const std::string& text, Buttons, Icon)>;

void InstallPresenter(Presenter presenter);

Answer Show(const std::string& caption, const std::string& text, Buttons buttons = Buttons::Ok,
            Icon icon = Icon::Information);

// Shorthands.
inline void Message(const std::string& text) { Show("Message", text); }
inline bool AskYesNo(const std::string& caption, const std::string& text) {
    return Show(caption, text, Buttons::YesNo, Icon::Question) == Answer::Yes;
}

}  // namespace orvo::msgbox
