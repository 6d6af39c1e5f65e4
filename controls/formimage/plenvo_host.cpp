#include "controls/formimage/plenvo_host.h"

namespace plenvo {

orvo::msgbox::Answer ControlHost::MessageBox(const std::string& caption, const std::string& text,
                                             orvo::msgbox::Buttons buttons, orvo::msgbox::Icon icon) {
    return orvo::msgbox::Show(caption, text, buttons, icon);
}

std::optional<std::string> ControlHost::InputBox(const std::string&, const std::string&, const std::string& text) {
    return text;
}

std::optional<int32_t> ControlHost::ChooseColour(int32_t) { return std::nullopt; }

std::optional<std::string> ControlHost::ChooseSaveFile() { return std::nullopt; }

void ControlHost::ShowLogViewer(const std::string&) {}

ControlHost& UnattendedHost() {
    static ControlHost host;
    return host;
}

}  // namespace plenvo
