// The pad selection dialog through the prompt seam: a form with the fields
// "optEnable" (1 or 0) and "txtModel", asked again while Accept lacks a
// model. A windowed container shows the toolkit dialog instead.
#include "controls/formimage/logic/pad_model_form.h"
#include "controls/formimage/plenvo_ctrl.h"
#include "platform/prompts.h"

namespace plenvo {

std::optional<std::string> ControlHost::PadModelDialog(const std::string& stored) {
    PadModelForm form = PadModelForm::Load(stored);
    for (;;) {
        auto answer = orvo::prompt::Form(kPadModelCaption, {{"optEnable", form.optEnable ? "1" : "0"},
                                                            {"txtModel", form.model}});
        if (!answer) return std::nullopt;
        if ((*answer)["optEnable"] == "1")
            form.ClickEnable();
        else
            form.ClickDisable();
        form.model = (*answer)["txtModel"];
        if (auto model = form.Accept()) return model;
        MessageBox(kDefaultCaption, kPadModelNeedModel, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
    }
}

}  // namespace plenvo
