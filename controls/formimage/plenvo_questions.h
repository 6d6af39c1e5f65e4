// What the control asks the person in front of it, all through the
// platform's prompt seam like every other deliverable: scripts answer it,
// the prompt log records it, and a container that shows toolkit dialogs
// shows the control's own forms for the named ones (ui/plenvo_forms.cpp
// supplies them). Unanswered, a question counts as cancelled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plenvo {

// The named dialogs and their fields.
extern const char kPadModelFormName[];   // fields optEnable (1 or 0) and txtModel
extern const char kLogViewerFormName[];  // field txtLogFile
extern const char kSaveAsFormName[];     // an input box: the file name

// The colour dialog: the decimal RGB long the page's scripts use.
std::optional<int32_t> AskColour(int32_t current);
// The file dialog of SaveImageFile; nothing when cancelled or left empty.
std::optional<std::string> AskSaveFile();
// The log viewer, modal; the page waits until it is closed.
void ShowLogViewer(const std::string& text);
// The pad selection dialog for the stored model setting: the setting to
// write, or nothing when cancelled. A generic form is asked again while
// Accept lacks a model; the toolkit form stays open instead.
std::optional<std::string> AskPadModel(const std::string& stored);

// Supplies the toolkit forms of the named dialogs to the prompt seam.
void SupplyPlenvoForms();

}  // namespace plenvo
