// What the control asks of the page and of the person in front of it:
// questions, input boxes, the colour and file dialogs, the log viewer,
// repainting and the event loop. A windowed container installs its own; the
// default puts message boxes through the platform's message-box seam and
// every other question (input boxes, the colour and file dialogs, the log
// viewer) through its prompt seam, so scripts answer them and the prompt
// log records them; unanswered, they count as cancelled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/msgbox.h"

namespace plenvo {

class ControlHost {
public:
    virtual ~ControlHost() = default;
    virtual orvo::msgbox::Answer MessageBox(const std::string& caption, const std::string& text,
                                            orvo::msgbox::Buttons buttons, orvo::msgbox::Icon icon);
    // nullopt when cancelled.
    virtual std::optional<std::string> InputBox(const std::string& prompt, const std::string& caption,
                                                const std::string& defaultText);
    virtual std::optional<int32_t> ChooseColour(int32_t current);
    virtual std::optional<std::string> ChooseSaveFile();
    virtual void ShowLogViewer(const std::string& text);
    virtual void Repaint() {}
    // Runs the container's loop for a moment (page reads complete there).
    virtual void YieldToEvents();
    virtual void SizeChanged(int32_t /*widthTwips*/, int32_t /*heightTwips*/) {}
    virtual void PropertyChanged(const std::string& /*name*/) {}
    // The container's ambient UserMode: True in a page, False in a design tool.
    virtual bool UserMode() { return true; }
    // The pad selection dialog for the stored model setting: the setting to
    // write, or nothing when cancelled. The default asks through the prompt
    // seam.
    virtual std::optional<std::string> PadModelDialog(const std::string& stored);
};

// The shared default.
ControlHost& UnattendedHost();

}  // namespace plenvo
