#include "controls/formimage/plenvo_host.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/com/container_loop.h"
#include "platform/prompts.h"

namespace plenvo {

orvo::msgbox::Answer ControlHost::MessageBox(const std::string& caption, const std::string& text,
                                             orvo::msgbox::Buttons buttons, orvo::msgbox::Icon icon) {
    return orvo::msgbox::Show(caption, text, buttons, icon);
}

std::optional<std::string> ControlHost::InputBox(const std::string& prompt, const std::string& caption,
                                                 const std::string& text) {
    return orvo::prompt::InputBox(caption, prompt, text);
}

// The colour as the decimal RGB long the page's scripts use.
std::optional<int32_t> ControlHost::ChooseColour(int32_t current) {
    std::optional<std::string> answer = orvo::prompt::ChooseColour("Color", "Color:", current);
    if (!answer || answer->empty()) return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(answer->c_str(), &end, 0);
    if (*end != '\0' || value < 0 || value > 0xFFFFFF) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<std::string> ControlHost::ChooseSaveFile() {
    std::optional<std::string> answer = orvo::prompt::InputBox("Save As", "File name:", "");
    if (!answer || answer->empty()) return std::nullopt;
    return answer;
}

// The viewer's one text box; whatever comes back is not used.
void ControlHost::ShowLogViewer(const std::string& text) {
    orvo::prompt::Form("Log File Viewer", {{"txtLogFile", text}});
}

// Runs what the container's loop has for us (a page read's completion); a
// manual loop's clock stays where the container put it.
void ControlHost::YieldToEvents() {
    if (orvo::com::ContainerLoop().RunPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

ControlHost& UnattendedHost() {
    static ControlHost host;
    return host;
}

}  // namespace plenvo
