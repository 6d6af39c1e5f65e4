// Helpers of the form image control's tests: the person in front of the
// control, as the platform's message-box and prompt seams see it. While a
// recorder lives it answers every box and prompt from its script and keeps
// what was asked.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "controls/formimage/plenvo_questions.h"
#include "platform/winapi/msgbox.h"
#include "platform/winapi/prompts.h"

namespace plenvo::test {

class QuestionRecorder {
public:
    struct Box {
        std::string caption;
        std::string text;
        orvo::msgbox::Buttons buttons;
        orvo::msgbox::Icon icon;
    };

    QuestionRecorder() {
        orvo::prompt::SetScriptedAnswers({});
        orvo::msgbox::InstallPresenter([this](const std::string& caption, const std::string& text,
                                              orvo::msgbox::Buttons buttons, orvo::msgbox::Icon icon) {
            boxes.push_back({caption, text, buttons, icon});
            return answers.empty() ? orvo::msgbox::DefaultAnswer(buttons) : Next(&answers);
        });
        orvo::prompt::InstallPresenter([this](const orvo::prompt::Request& request) { return Answer(request); });
    }
    ~QuestionRecorder() {
        orvo::msgbox::InstallPresenter(nullptr);
        orvo::prompt::InstallPresenter(nullptr);
    }
    QuestionRecorder(const QuestionRecorder&) = delete;
    QuestionRecorder& operator=(const QuestionRecorder&) = delete;

    template <typename T>
    static T Next(std::deque<T>* queue) {
        T value = queue->front();
        queue->pop_front();
        return value;
    }

    std::vector<Box> boxes;
    std::deque<orvo::msgbox::Answer> answers;
    // Input boxes as "caption|prompt|default"; unanswered they give the default.
    std::vector<std::string> inputs;
    std::deque<std::optional<std::string>> inputAnswers;
    std::optional<int32_t> colour;
    std::optional<std::string> saveFile;
    std::vector<std::string> viewed;  // the log viewer's texts

private:
    std::optional<std::string> Answer(const orvo::prompt::Request& request) {
        if (request.form == kSaveAsFormName) return saveFile;
        if (request.form == kLogViewerFormName) {
            viewed.push_back(orvo::prompt::FormFields(request, "")["txtLogFile"]);
            return std::string();
        }
        if (request.kind == orvo::prompt::Kind::Colour) {
            return colour ? std::optional<std::string>(std::to_string(*colour)) : std::nullopt;
        }
        inputs.push_back(request.caption + "|" + request.text + "|" + request.defaultText);
        if (inputAnswers.empty()) return request.defaultText;
        return Next(&inputAnswers);
    }
};

}  // namespace plenvo::test
