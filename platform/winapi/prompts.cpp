/*
 * Asks the user for text, a choice, a colour or a form through one seam: each Request gets a
 * scripted answer when one is queued, else goes to an installed presenter, and the outcome can be
 * logged as a tab-separated line. Scripted answers come first from the in-process queue and then
 * from the file named by ORVO_PROMPT_ANSWERS, which is read once. In a module running under a
 * container, ForwardAllTo sends every request to the container's presenter, which reaches the
 * container's own Ask through Present, and leaves scripting, logging and refusals to that side.
 * Ask repeats a question while the request's refuse check returns a reason, showing each reason in
 * a message box. All shared state sits behind g_mutex, which is never held while a presenter runs.
 */
#include "platform/winapi/prompts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/helpers/environment.h"
#include "platform/helpers/files.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/text.h"

namespace orvo::prompt {

namespace {

// Guards every variable below.
std::mutex g_mutex;
Presenter g_presenter;
std::deque<std::string> g_scripted;  // SetScriptedAnswers, QueueScriptedAnswer
std::deque<std::string> g_fromFile;  // ORVO_PROMPT_ANSWERS
// Set on first use, so the answer file is read at most once per process, even when it is missing.
bool g_fileRead = false;
// True while a forwarding presenter is installed: requests then skip scripts, records and
// refusals.
bool g_forward = false;
// Presenters by form name, given to requests that name the form but bring no presenter of their
// own.
std::map<std::string, Presenter> g_forms;
// A scripted answer equal to this stands for a cancel; the log also writes it for a cancelled
// answer.
constexpr char kCancel[] = "<cancel>";

// Tabs and line breaks would split a record.
std::string Field(const std::string& text) {
    // Backslash is escaped as well, so a literal backslash and an escape stay apart: a tab gives
    // the two characters \t, while a backslash followed by t gives \\t.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// The next scripted answer: the in-process list first, then the answer file
// (read once). nullopt when there is none.
std::optional<std::string> NextScripted(bool* scripted) {
    *scripted = false;
    if (!g_fileRead) {
        g_fileRead = true;
        std::string path = env::Value("ORVO_PROMPT_ANSWERS");
        std::string bytes;
        if (!path.empty() && files::ReadFile(path, &bytes)) {
            size_t start = 0;
            // Each line is one answer: a blank line in the middle is an empty answer, while a
            // final newline adds no extra entry; a trailing CR is dropped so CRLF files read the
            // same.
            while (start < bytes.size()) {
                size_t end = bytes.find('\n', start);
                if (end == std::string::npos) end = bytes.size();
                std::string line = bytes.substr(start, end - start);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                g_fromFile.push_back(text::Unescape(line));
                start = end + 1;
            }
        }
    }
    // The in-process queue is used while it holds anything; the file's answers come only after it
    // is empty.
    std::deque<std::string>& source = g_scripted.empty() ? g_fromFile : g_scripted;
    if (source.empty()) return std::nullopt;
    *scripted = true;
    std::string answer = source.front();
    source.pop_front();
    // A scripted cancel still counts as scripted, so no presenter is called and the caller sees a
    // cancel.
    if (answer == kCancel) return std::nullopt;
    return answer;
}

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Input: return "input";
        case Kind::Choice: return "choice";
        case Kind::Form: return "form";
        case Kind::Colour: return "colour";
    }
    return "?";
}

// One asking: a scripted answer, else the presenter; recorded unless it
// goes on to the container.
std::optional<std::string> AskOnce(const Request& request) {
    std::optional<std::string> answer;
    Presenter presenter;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        bool scripted = false;
        // Forwarding bypasses scripted answers entirely and always hands the request to the
        // container.
        if (g_forward) {
            presenter = g_presenter;
        } else {
            answer = NextScripted(&scripted);
            if (!scripted) presenter = g_presenter;
        }
    }
    // A modal dialog runs an event loop of its own: no lock while it is up.
    if (presenter) answer = presenter(request);
    // Forwarded answers are logged on the container's side, not here.
    if (g_forward) return answer;
    std::string shown = request.text;
    for (const std::string& choice : request.choices) shown += "|" + choice;
    // A secret answer is logged as "<hidden>" and a cancel as "<cancel>"; the buttons and icon
    // fields are always "OkCancel" and "Question".
    const std::string recorded = !answer ? kCancel : request.secret ? "<hidden>" : *answer;
    Record(KindName(request.kind), request.caption, shown, "OkCancel", "Question", recorded);
    return answer;
}

}  // namespace

std::optional<std::string> Ask(const Request& asked) {
    Request request = asked;
    bool forward = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto form = g_forms.find(request.form);
        // A presenter the caller put on the request wins over one registered for its form name.
        if (!request.toolkitForm && form != g_forms.end()) request.toolkitForm = form->second;
        forward = g_forward;
    }
    // A module's container runs the refusals (the answer it forwards was accepted).
    if (forward) return AskOnce(request);
    // Asks again after every refusal, each round taking the next scripted answer if any, until the
    // answer is accepted or cancelled; without a refuse check the first answer returns.
    for (;;) {
        std::optional<std::string> answer = AskOnce(request);
        if (!answer || !request.refuse) return answer;
        const std::string refused = request.refuse(*answer);
        if (refused.empty()) return answer;
        ShowRefusal(request, refused);
    }
}

void ShowRefusal(const Request& request, const std::string& reason) {
    // The refusal reason is the message text, under the request's refusalCaption, with one OK
    // button.
    msgbox::Show(request.refusalCaption, reason, msgbox::Buttons::Ok, msgbox::Icon::Warning);
}

void SupplyForm(const std::string& name, Presenter toolkitForm) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_forms[name] = std::move(toolkitForm);
}

void InstallPresenter(Presenter presenter) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_presenter = std::move(presenter);
}

void ForwardAllTo(Presenter presenter) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_presenter = std::move(presenter);
    // An empty presenter turns forwarding off and also leaves no presenter installed.
    g_forward = static_cast<bool>(g_presenter);
}

// The container's side of ForwardAllTo: the whole seam as one presenter.
std::optional<std::string> Present(const Request& request) { return Ask(request); }

void SetScriptedAnswers(std::vector<std::string> answers) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Replaces whatever was still queued in process; the file's answers are untouched.
    g_scripted.assign(answers.begin(), answers.end());
}

void QueueScriptedAnswer(std::string answer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_scripted.push_back(std::move(answer));
}

std::optional<std::string> TakeQueuedAnswer() {
    // Takes only from the in-process queue, never from the answer file, and does not log.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_scripted.empty()) return std::nullopt;
    std::string answer = std::move(g_scripted.front());
    g_scripted.pop_front();
    return answer;
}

void Record(const std::string& kind, const std::string& caption, const std::string& text, const std::string& buttons,
            const std::string& icon, const std::string& answer) {
    // No log unless ORVO_PROMPT_LOG names a file; it is created with mode 0600 when missing.
    std::string path = env::Value("ORVO_PROMPT_LOG");
    if (path.empty()) return;
    std::string line = Field(kind) + "\t" + Field(caption) + "\t" + Field(text) + "\t" + Field(buttons) + "\t" +
                       Field(icon) + "\t" + Field(answer) + "\n";
    // One write per line, so lines of several processes never interleave.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // A log that cannot be opened is skipped silently; the prompt still goes on.
    if (fd < 0) return;
    files::WriteAll(fd, line);
    close(fd);
}

std::optional<std::string> InputBox(const std::string& caption, const std::string& text,
                                    const std::string& defaultText) {
    Request request;
    request.kind = Kind::Input;
    request.caption = caption;
    request.text = text;
    request.defaultText = defaultText;
    return Ask(request);
}

std::optional<std::string> ChooseColour(const std::string& caption, const std::string& text, int32_t current) {
    Request request;
    request.kind = Kind::Colour;
    request.caption = caption;
    request.text = text;
    // The current colour travels as decimal text in defaultText, as any other default.
    request.defaultText = std::to_string(current);
    return Ask(request);
}

int Choose(const std::string& caption, const std::string& text, const std::vector<std::string>& choices,
           int initialChoice) {
    Request request;
    request.kind = Kind::Choice;
    request.caption = caption;
    request.text = text;
    request.choices = choices;
    request.initialChoice = initialChoice;
    return Choose(request);
}

int Choose(const Request& request) {
    std::optional<std::string> answer = Ask(request);
    // Accepts 1 to 9 decimal digits only, so the number always fits in an int; a sign, blank or
    // other character gives -1.
    if (!answer || answer->empty() || answer->size() > 9) return -1;
    int index = 0;
    for (char c : *answer) {
        if (c < '0' || c > '9') return -1;
        index = index * 10 + (c - '0');
    }
    // With three choices "2" gives 2 and "3" gives -1.
    return index < static_cast<int>(request.choices.size()) ? index : -1;
}

std::map<std::string, std::string> FormFields(const Request& request, const std::string& answer) {
    std::map<std::string, std::string> result;
    // Each choice "name=value" gives a field and its default; a choice without "=" gives the whole
    // text as name with an empty default.
    for (const std::string& field : request.choices) {
        const size_t equals = field.find('=');
        result[field.substr(0, equals)] = equals == std::string::npos ? "" : field.substr(equals + 1);
    }
    size_t start = 0;
    // The <= lets an empty answer or a last line without a newline still be looked at.
    while (start <= answer.size()) {
        size_t end = answer.find('\n', start);
        if (end == std::string::npos) end = answer.size();
        std::string line = answer.substr(start, end - start);
        size_t equals = line.find('=');
        // Only names already among the fields are taken; values split at the first "=", so "a=x=y"
        // sets a to "x=y". Fields {a=1, b=2} with answer "a=5\nc=9" give a=5, b=2.
        if (equals != std::string::npos && result.count(line.substr(0, equals))) {
            result[line.substr(0, equals)] = line.substr(equals + 1);
        }
        start = end + 1;
    }
    return result;
}

std::optional<std::map<std::string, std::string>> Form(const std::string& caption,
                                                       const std::map<std::string, std::string>& fields) {
    Request request;
    request.kind = Kind::Form;
    request.caption = caption;
    // The fields map is ordered, so the choices follow their names' sort order.
    for (const auto& [name, value] : fields) request.choices.push_back(name + "=" + value);
    std::optional<std::string> answer = Ask(request);
    if (!answer) return std::nullopt;
    return FormFields(request, *answer);
}

}  // namespace orvo::prompt
