/*
 * Answers each signing question with one message box. OK or Cancel decides whether there is an
 * answer; for the amend/addend question, Yes/No/Cancel give the choice. The answer's text is read
 * in order from the input file. NextDialogInput keeps a single read position, guarded by a mutex,
 * so successive edits, even across threads, take successive lines. AskNewPassphrase loops, taking
 * two lines per try until its refusal check accepts the pair.
 */
#include "controls/signing/scripted_dialogs.h"

#include <cstdlib>
#include <mutex>

#include "controls/signing/dialog_texts.h"
#include "platform/files.h"
#include "platform/msgbox.h"

namespace nimbrex {

namespace {

using orvo::msgbox::Answer;
using orvo::msgbox::Buttons;
using orvo::msgbox::Icon;

// Each backslash joins with the character after it: n, t and r become newline, tab and carriage
// return, and any other character is kept on its own. Example: the four characters a, \, t, b
// become a, tab, b. A backslash at the very end of the line stays as it is.
std::string Unescape(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        } else {
            out += line[i];
        }
    }
    return out;
}

// True only for OK. Cancel and any other result count as no answer.
bool Ok(const char* dialog, const std::string& text) {
    return orvo::msgbox::Show(dialog, text, Buttons::OkCancel, Icon::None) == Answer::Ok;
}

}  // namespace

std::string NextDialogInput() {
    static std::mutex mutex;
    static std::string file;
    static size_t position = 0;
    // The lock makes reading and advancing the position one step, so two threads never get the
    // same line.
    std::lock_guard<std::mutex> lock(mutex);
    const char* name = std::getenv("ORVO_DIALOG_INPUTS");
    if (!name || !*name) return {};
    // Pointing the variable at another file restarts at its first line. The same name keeps its
    // position even if the file's content has changed.
    if (file != name) {
        file = name;
        position = 0;
    }
    std::string bytes;
    // The whole file is reread on every call. A missing or unreadable file, or a position at or
    // past its end, gives "".
    if (!orvo::files::ReadFile(file, &bytes) || position >= bytes.size()) return {};
    size_t end = bytes.find('\n', position);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(position, end - position);
    // Steps past the newline. After a last line with no newline, position becomes size + 1, so the
    // next call gives "".
    position = end + 1;
    // Only a real trailing CR from CRLF endings is dropped, before unescaping, so an escaped \r
    // still yields a carriage return.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return Unescape(line);
}

std::optional<std::string> ScriptedDialogs::AskPassphrase() {
    if (!Ok("PassphraseDlg", dialog::kPassphraseLabel)) return std::nullopt;
    return NextDialogInput();
}

std::optional<std::string> ScriptedDialogs::AskNewPassphrase(const Refusal& refusal) {
    const std::string labels = std::string(dialog::kNewPassphraseLabel) + "\n" + dialog::kConfirmPassphraseLabel;
    // Each try takes two lines, passphrase then confirmation. A refusal is shown as a warning and
    // the box comes back for the next two lines, until the check returns "" or the box is
    // cancelled.
    while (Ok("ChgPassphraseDlg", labels)) {
        const std::string passphrase = NextDialogInput();
        const std::string confirmation = NextDialogInput();
        const std::string refused = refusal(passphrase, confirmation);
        if (refused.empty()) return passphrase;
        orvo::msgbox::Show("Nimbrex", refused, Buttons::Ok, Icon::Warning);
    }
    return std::nullopt;
}

std::optional<std::array<std::string, 4>> ScriptedDialogs::AskReturnEditNotes(const std::string& title) {
    if (!Ok("ReturnEditNotesDlg", std::string(dialog::kNotesLabel) + "\n" + title)) return std::nullopt;
    std::array<std::string, 4> notes;
    for (std::string& note : notes) note = NextDialogInput();
    return notes;
}

std::optional<std::string> ScriptedDialogs::AskReason(const std::vector<std::string>& reasons) {
    std::string text = dialog::kReasonLabel;
    for (const std::string& reason : reasons) text += "\n" + reason;
    if (!Ok("ReasonDCDlg", text)) return std::nullopt;
    return NextDialogInput();
}

std::optional<std::string> ScriptedDialogs::AskAmendAddend(const std::string& title) {
    // Only ASCII a-z are uppercased; every other byte stays as it is.
    std::string upper = title;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const Answer answer = orvo::msgbox::Show("AmmendAddendDlg", std::string(dialog::kAmendAddendLabel) + "\n" + upper,
                                             Buttons::YesNoCancel, Icon::None);
    // Yes gives "1", No gives "2", and Cancel or any other result gives "". This method never
    // returns nothing.
    if (answer == Answer::Yes) return std::string("1");
    if (answer == Answer::No) return std::string("2");
    return std::string();
}

void ScriptedDialogs::ShowAbout() {
    orvo::msgbox::Show(dialog::kAboutCaption, dialog::kAboutText, Buttons::Ok, Icon::Information);
}

}  // namespace nimbrex
