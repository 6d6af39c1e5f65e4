// The seam for every modal question beyond the message box: input boxes,
// choosers (a list to pick from, a colour) and modal forms.
//
// A user interface installs a presenter. Tests and unattended runs script
// the answers: SetScriptedAnswers in the same process, or ORVO_PROMPT_ANSWERS
// naming a file with one answer per line (escaped as EscapeText does;
// "<cancel>" cancels), read in order. Every prompt, message boxes included,
// is recorded when ORVO_PROMPT_LOG names a file, one line each:
//   kind<TAB>caption<TAB>text<TAB>buttons<TAB>icon<TAB>answer
// (message boxes: kind "msgbox", buttons and icon by name; the old
// ORVO_MSGBOX_LOG line stays as it was).
//
// A deliverable with dialogs of its own names its questions (Request::form)
// and supplies their toolkit forms (SupplyForm); scripts answer them as they
// answer the generic prompt of the same kind.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvo::prompt {

enum class Kind { Input, Choice, Form, Colour };

struct Request;
// A presenter's answer: nullopt: cancelled. Input: the text entered. Colour:
// the colour chosen as the long a page's script uses (red + green * 256 +
// blue * 65536) in decimal; scripts answer it as they answer an input box.
// Choice: the entry's index as text. Form: the fields as "name=value" lines
// joined by "\n".
using Presenter = std::function<std::optional<std::string>(const Request&)>;

struct Request {
    Kind kind = Kind::Input;
    std::string caption;
    std::string text;                  // the question
    std::string defaultText;           // input boxes: the text offered
    std::vector<std::string> choices;  // choosers: the entries; forms: "name=value" fields
    int initialChoice = -1;
    // The name of a dialog a deliverable supplies a toolkit form for; a
    // presenter that shows toolkit dialogs uses `toolkitForm`, else the
    // generic dialog of the kind. The seam fills `toolkitForm` from SupplyForm.
    std::string form;
    Presenter toolkitForm;
    // The answer is never recorded (passphrases): the record says "<hidden>".
    bool secret = false;
    // Refuses an answer with the reason to show ("" accepts). The seam shows
    // a refusal in a warning box captioned `refusalCaption` and asks again;
    // a toolkit form may check first and stay open instead (ShowRefusal).
    std::function<std::string(const std::string& answer)> refuse;
    std::string refusalCaption;
};

void InstallPresenter(Presenter presenter);
// In a module: every prompt goes to the container's presenter, which
// scripts, records and shows it; this copy of the seam does none of that.
void ForwardAllTo(Presenter presenter);

// The container's side of ForwardAllTo: the whole seam (scripted answers,
// record, presenter) as one presenter to hand to modules.
std::optional<std::string> Present(const Request& request);

// The toolkit form of the named dialog, for this process's questions (a
// module's forms travel with its requests to the container's presenter).
void SupplyForm(const std::string& name, Presenter toolkitForm);

// Asks the request: scripted, recorded, presented, and asked again while
// `refuse` refuses the answer.
std::optional<std::string> Ask(const Request& request);
// The warning box of a refused answer.
void ShowRefusal(const Request& request, const std::string& reason);

// Answers used before any presenter or answer file, in order (tests).
void SetScriptedAnswers(std::vector<std::string> answers);
void QueueScriptedAnswer(std::string answer);
// Takes the next of those answers ("<cancel>" as it stands), for a
// container that spends them on message boxes too; nothing when none is left.
std::optional<std::string> TakeQueuedAnswer();

std::optional<std::string> InputBox(const std::string& caption, const std::string& text,
                                    const std::string& defaultText = "");
// A colour chooser offering `current` (the page's long); the answer as text.
std::optional<std::string> ChooseColour(const std::string& caption, const std::string& text, int32_t current);
// The index chosen, or -1 when cancelled or the answer is not an index.
int Choose(const std::string& caption, const std::string& text, const std::vector<std::string>& choices,
           int initialChoice = -1);
int Choose(const Request& request);
// The fields as entered, or nullopt when cancelled. Fields the answer does
// not name keep the values given.
std::optional<std::map<std::string, std::string>> Form(const std::string& caption,
                                                       const std::map<std::string, std::string>& fields);
// A form's answer as fields: those of the request, with the values the
// answer gives to the names it has.
std::map<std::string, std::string> FormFields(const Request& request, const std::string& answer);

// Appends one record to ORVO_PROMPT_LOG when it is set (the message-box
// seam calls this too).
void Record(const std::string& kind, const std::string& caption, const std::string& text, const std::string& buttons,
            const std::string& icon, const std::string& answer);

}  // namespace orvo::prompt
