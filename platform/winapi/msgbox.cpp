/*
 * Shows a message box by one of three routes, chosen on each call. With ORVO_MSGBOX_LOG set, it
 * appends the caption and text as one tab-separated line to that file and answers from the
 * ORVO_MSGBOX_ANSWERS list. With no presenter installed, it writes the line to stderr and gives
 * the default answer. Otherwise it calls the installed presenter. One mutex guards the presenter
 * and the scripted-answer cursor. Show records every answer through prompt::Record; ShowUnrecorded
 * does not.
 */
#include "platform/winapi/msgbox.h"

#include "platform/helpers/environment.h"
#include "platform/helpers/files.h"
#include "platform/winapi/prompts.h"
#include "platform/helpers/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace orvo::msgbox {

namespace {

std::mutex g_mutex;
Presenter g_presenter;
std::string g_answerList;  // the ORVO_MSGBOX_ANSWERS text the index counts in
// g_answerIndex counts the items already taken from g_answerList; the two are always reset
// together.
size_t g_answerIndex = 0;

// Keeps one box on one line of the log.
std::string EscapeLineBreaks(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

// Whether the box's buttons include the answer. A scripted word for a button the box lacks is
// replaced by the default.
bool Offers(Buttons buttons, Answer answer) {
    switch (buttons) {
        case Buttons::Ok:
            return answer == Answer::Ok;
        case Buttons::OkCancel:
            return answer == Answer::Ok || answer == Answer::Cancel;
        case Buttons::YesNo:
            return answer == Answer::Yes || answer == Answer::No;
        case Buttons::YesNoCancel:
            return answer == Answer::Yes || answer == Answer::No || answer == Answer::Cancel;
        case Buttons::RetryCancel:
            return answer == Answer::Retry || answer == Answer::Cancel;
        case Buttons::AbortRetryIgnore:
            return answer == Answer::Abort || answer == Answer::Retry || answer == Answer::Ignore;
    }
    return false;
}

bool ParseAnswer(std::string word, Answer* answer) {
    std::string bare;
    for (char c : word) {
        // White space is removed anywhere in the word, so " y es " becomes "yes"; the result is
        // folded with text::Lower and compared to the lower-case words.
        if (!std::isspace(static_cast<unsigned char>(c))) bare += c;
    }
    const std::string folded = text::Lower(bare);
    static const std::pair<const char*, Answer> kWords[] = {
        {"ok", Answer::Ok}, {"yes", Answer::Yes}, {"no", Answer::No}, {"cancel", Answer::Cancel},
        {"retry", Answer::Retry}, {"abort", Answer::Abort}, {"ignore", Answer::Ignore}};
    for (const auto& [text, value] : kWords) {
        if (folded == text) {
            *answer = value;
            return true;
        }
    }
    return false;
}

// An empty list gives no items. Otherwise every comma splits, so "yes,,no" gives three items, and
// the empty middle one parses as nothing.
std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> items;
    if (list.empty()) return items;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        // With no comma left, comma - start is huge and substr takes the rest of the list.
        items.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// The next scripted answer, none once the list is spent; the list is read
// anew each time, and the index starts over when the list itself has
// changed. A listed word the box does not offer gives its default. Caller
// holds g_mutex.
std::optional<Answer> NextScriptedAnswer(Buttons buttons) {
    std::string list = env::Value("ORVO_MSGBOX_ANSWERS");
    // Comparing the whole text detects a change. Setting a new list restarts at its first item,
    // while setting the same list again keeps the position.
    if (list != g_answerList) {
        g_answerList = list;
        g_answerIndex = 0;
    }
    std::vector<std::string> items = SplitList(list);
    if (g_answerIndex >= items.size()) return std::nullopt;
    Answer listed;
    const bool offered = ParseAnswer(items[g_answerIndex], &listed) && Offers(buttons, listed);
    // The index advances even for an unusable item, so a bad item is used up.
    ++g_answerIndex;
    // With "yes,maybe" on a YesNo box, the first call gives Yes and the second gives No, the
    // default, since maybe is no word. The third gives nullopt.
    return offered ? listed : DefaultAnswer(buttons);
}

// One write per line, so lines of several processes never interleave.
bool AppendLine(const std::string& path, const std::string& line) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = files::WriteAll(fd, line);
    close(fd);
    return ok;
}

}  // namespace

// No wherever Yes and No are offered, Cancel for OkCancel and RetryCancel, Abort for
// AbortRetryIgnore, and Ok for a lone Ok button.
Answer DefaultAnswer(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
        case Buttons::YesNoCancel:
            return Answer::No;
        case Buttons::OkCancel:
        case Buttons::RetryCancel:
            return Answer::Cancel;
        case Buttons::AbortRetryIgnore:
            return Answer::Abort;
    }
    return Answer::Ok;
}

void InstallPresenter(Presenter presenter) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_presenter = std::move(presenter);
}

Answer AnswerFromWord(const std::string& word, Buttons buttons) {
    Answer answer;
    // The literal "<cancel>" is read as cancel. A word that does not parse, or that the box does
    // not offer, gives the default.
    const std::string bare = word == "<cancel>" ? "cancel" : word;
    return ParseAnswer(bare, &answer) && Offers(buttons, answer) ? answer : DefaultAnswer(buttons);
}

// Takes the next item under the lock, advancing the same cursor that logged ShowUnrecorded calls
// use.
std::optional<Answer> TakeListedAnswer(Buttons buttons) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return NextScriptedAnswer(buttons);
}

// With g_answerList cleared, the next non-empty list counts as changed and is read from item 0.
void ResetScriptedAnswers() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answerList.clear();
    g_answerIndex = 0;
}

namespace {

const char* ButtonsName(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok: return "Ok";
        case Buttons::YesNo: return "YesNo";
        case Buttons::YesNoCancel: return "YesNoCancel";
        case Buttons::OkCancel: return "OkCancel";
        case Buttons::RetryCancel: return "RetryCancel";
        case Buttons::AbortRetryIgnore: return "AbortRetryIgnore";
    }
    return "?";
}

const char* IconName(Icon icon) {
    switch (icon) {
        case Icon::None: return "None";
        case Icon::Information: return "Information";
        case Icon::Warning: return "Warning";
        case Icon::Error: return "Error";
        case Icon::Question: return "Question";
    }
    return "?";
}

}  // namespace

const char* AnswerName(Answer answer) {
    switch (answer) {
        case Answer::Ok: return "ok";
        case Answer::Yes: return "yes";
        case Answer::No: return "no";
        case Answer::Cancel: return "cancel";
        case Answer::Retry: return "retry";
        case Answer::Abort: return "abort";
        case Answer::Ignore: return "ignore";
    }
    return "?";
}

Answer Show(const std::string& caption, const std::string& text, Buttons buttons, Icon icon) {
    Answer answer = ShowUnrecorded(caption, text, buttons, icon);
    // The answer is recorded after it is produced, whichever route produced it.
    prompt::Record("msgbox", caption, text, ButtonsName(buttons), IconName(icon), AnswerName(answer));
    return answer;
}

Answer ShowUnrecorded(const std::string& caption, const std::string& text, Buttons buttons, Icon icon) {
    std::string line = EscapeLineBreaks(caption) + "\t" + EscapeLineBreaks(text) + "\n";
    Presenter presenter;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The variable is read on every call, so setting or unsetting it mid-run takes effect at
        // the next box.
        std::string logPath = env::Value("ORVO_MSGBOX_LOG");
        if (!logPath.empty()) {
            AppendLine(logPath, line);
            // In logged runs the presenter is never called; a missing or spent list gives the
            // default answer.
            return NextScriptedAnswer(buttons).value_or(DefaultAnswer(buttons));
        }
        if (!g_presenter) {
            files::WriteAll(STDERR_FILENO, line);
            return DefaultAnswer(buttons);
        }
        // The presenter is taken while the lock is held, so a concurrent InstallPresenter cannot
        // change it mid-call.
        presenter = g_presenter;
    }
    // A modal box runs an event loop of its own: no lock while it is up.
    return presenter(caption, text, buttons, icon);
}

}  // namespace orvo::msgbox
