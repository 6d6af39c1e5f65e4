/*
 * Holds the pad selection dialog's texts and the state behind its two option buttons. Load turns
 * the stored setting into option and model-box state, the Click methods switch between Enabled and
 * Disabled, and Accept produces the setting to store or nothing when a model is missing.
 */
#include "controls/formimage/logic/pad_model_form.h"

namespace plenvo {

const char kPadModelCaption[] = "Wexmoor Device Auto-Detection";
const char kPadModelFrame[] = "Auto-Detection";
const char kPadModelEnabled[] = "Enabled";
const char kPadModelDisabled[] = "Disabled";
const char kPadModelLabel[] = "Model*:";
const char kPadModelPurpose[] =
    "The purpose of this dialog is to allow you to override the automatic detection of Wexmoor Systems signature "
    "tablets on this PC.  Certain models may not be automatically recognized when plugged in and therefore will not "
    "be automatically enabled for use within the Orvo Velmora application.  If you disable automatic detection and "
    "manually specify an attached model, Velmora software will assume that the tablet is connected to this PC at all "
    "times and will NOT attempt automatic detection.  This feature is not recommended for most users.";
const char kPadModelNoneHint[] = "* Set model to \"none\" to completely disable Wexmoor devices on this PC.";
const char kPadModelAcceptButton[] = "&Accept";
const char kPadModelCancelButton[] = "&Cancel";
const char kPadModelNeedModel[] = "You must provide a model from the device!";
const char kPadModelAccepted[] =
    "Changes Accepted. You will need to close and re-open your Velmora to apply the changes.";

PadModelForm PadModelForm::Load(const std::string& stored) {
    PadModelForm form;
    form.model = stored;
    // Only an empty setting opens with Enabled; any stored text, such as "NONE", opens with
    // Disabled and the model box showing that text.
    form.optEnable = stored.empty();
    form.modelEnabled = !stored.empty();
    return form;
}

std::optional<std::string> PadModelForm::Accept() const {
    // With Disabled and an empty model there is nothing to store, and the dialog shows
    // kPadModelNeedModel.
    if (!optEnable && model.empty()) return std::nullopt;
    // Enabled stores an empty setting and discards any typed model; Disabled stores the model
    // exactly as typed, for example "NONE".
    return optEnable ? std::string() : model;
}

}  // namespace plenvo
