// Helpers of the form image control's tests: a container that records
// every question the control asks and answers from a script.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "controls/formimage/plenvo_host.h"

namespace plenvo::test {

class RecordingHost : public ControlHost {
public:
    struct Box {
        std::string caption;
        std::string text;
        orvo::msgbox::Buttons buttons;
        orvo::msgbox::Icon icon;
    };
    orvo::msgbox::Answer MessageBox(const std::string& caption, const std::string& text,
                                    orvo::msgbox::Buttons buttons, orvo::msgbox::Icon icon) override {
        boxes.push_back({caption, text, buttons, icon});
        return answers.empty() ? orvo::msgbox::DefaultAnswer(buttons) : Next(&answers);
    }
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& caption,
                                        const std::string& defaultText) override {
        inputs.push_back(caption + "|" + prompt + "|" + defaultText);
        if (inputAnswers.empty()) return defaultText;
        return Next(&inputAnswers);
    }
    std::optional<int32_t> ChooseColour(int32_t) override { return colour; }
    std::optional<std::string> ChooseSaveFile() override { return saveFile; }
    void ShowLogViewer(const std::string& text) override { viewed.push_back(text); }
    bool UserMode() override { return userMode; }
    void PropertyChanged(const std::string& name) override { changed.push_back(name); }
    void SizeChanged(int32_t w, int32_t h) override { size = {w, h}; }

    template <typename T>
    static T Next(std::deque<T>* queue) {
        T value = queue->front();
        queue->pop_front();
        return value;
    }

    std::vector<Box> boxes;
    std::deque<orvo::msgbox::Answer> answers;
    std::vector<std::string> inputs;
    std::deque<std::optional<std::string>> inputAnswers;
    std::optional<int32_t> colour;
    std::optional<std::string> saveFile;
    std::vector<std::string> viewed;
    std::vector<std::string> changed;
    std::pair<int32_t, int32_t> size{0, 0};
    bool userMode = true;
};

}  // namespace plenvo::test
