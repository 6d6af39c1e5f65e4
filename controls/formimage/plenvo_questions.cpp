/*
 * Turns the control's questions into requests on the prompt seam and reads the answers back.
 * Colour answers are parsed as numbers, and the save and log dialogs go out under their named
 * forms. The pad model dialog loops through PadModelForm until Accept yields a model, showing a
 * message between tries. Everywhere, a missing answer means cancelled.
 */
#include "controls/formimage/plenvo_questions.h"

#include <cstdlib>
#include <map>

#include "controls/formimage/logic/pad_model_form.h"
#include "platform/winapi/msgbox.h"
#include "platform/winapi/prompts.h"

namespace plenvo {

const char kPadModelFormName[] = "frmWexmoorRegistry";
const char kLogViewerFormName[] = "frmLogViewer";
const char kSaveAsFormName[] = "Save As";

std::optional<int32_t> AskColour(int32_t current) {
    std::optional<std::string> answer = orvo::prompt::ChooseColour("Color", "Color:", current);
    if (!answer || answer->empty()) return std::nullopt;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hex or a leading-0 octal. Trailing text or a value outside 0 to
    // 0xFFFFFF counts as cancelled: "0xFF0000" gives 16711680, while "255 " gives nothing.
    const long long value = std::strtoll(answer->c_str(), &end, 0);
    if (*end != '\0' || value < 0 || value > 0xFFFFFF) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<std::string> AskSaveFile() {
    orvo::prompt::Request request;
    request.kind = orvo::prompt::Kind::Input;
    request.caption = "Save As";
    request.text = "File name:";
    request.form = kSaveAsFormName;
    std::optional<std::string> answer = orvo::prompt::Ask(request);
    if (!answer || answer->empty()) return std::nullopt;
    return answer;
}

// Whatever comes back is not used.
void ShowLogViewer(const std::string& text) {
    orvo::prompt::Request request;
    request.kind = orvo::prompt::Kind::Form;
    request.caption = "Log File Viewer";
    request.form = kLogViewerFormName;
    // The single field goes out as name=value, the same shape the pad model form's fields use.
    request.choices = {"txtLogFile=" + text};
    orvo::prompt::Ask(request);
}

std::optional<std::string> AskPadModel(const std::string& stored) {
    PadModelForm form = PadModelForm::Load(stored);
    for (;;) {
        orvo::prompt::Request request;
        request.kind = orvo::prompt::Kind::Form;
        request.caption = kPadModelCaption;
        request.form = kPadModelFormName;
        // The form's current state is sent as its two fields, so each round opens prefilled with
        // what the last answer left.
        request.choices = {std::string("optEnable=") + (form.optEnable ? "1" : "0"), "txtModel=" + form.model};
        const std::optional<std::string> answer = orvo::prompt::Ask(request);
        if (!answer) return std::nullopt;
        std::map<std::string, std::string> fields = orvo::prompt::FormFields(request, *answer);
        // operator[] yields an empty string for a field the answer lacks, so a missing optEnable
        // counts as a click on disable.
        if (fields["optEnable"] == "1")
            form.ClickEnable();
        else
            form.ClickDisable();
        form.model = fields["txtModel"];
        if (auto model = form.Accept()) return model;
        // Without a model, the person is told and the loop asks again. Only a cancel or an
        // accepted model ends it.
        orvo::msgbox::Show("Plenvo", kPadModelNeedModel, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
    }
}

}  // namespace plenvo
