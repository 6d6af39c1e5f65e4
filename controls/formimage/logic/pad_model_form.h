// The pad selection dialog's rules, apart from its window: what it shows
// for a stored setting, its two option buttons, and what Accept stores.
#pragma once

#include <optional>
#include <string>

namespace plenvo {

extern const char kPadModelCaption[];        // the dialog
extern const char kPadModelFrame[];
extern const char kPadModelEnabled[];
extern const char kPadModelDisabled[];
extern const char kPadModelLabel[];
extern const char kPadModelPurpose[];        // Label1
extern const char kPadModelNoneHint[];       // Label3
extern const char kPadModelAcceptButton[];
extern const char kPadModelCancelButton[];
extern const char kPadModelNeedModel[];      // Accept with Disabled and no model
extern const char kPadModelAccepted[];       // shown after the setting is written

struct PadModelForm {
    bool optEnable = true;
    bool modelEnabled = false;  // lblModel and txtModel
    std::string model;

    // The form as it opens for the stored setting.
    static PadModelForm Load(const std::string& stored);
    void ClickDisable() { optEnable = false, modelEnabled = true; }
    void ClickEnable() { optEnable = true, modelEnabled = false; }
    // What Accept writes; nothing when a model is missing (the dialog then
    // says so and stays open).
    std::optional<std::string> Accept() const;
};

}  // namespace plenvo
