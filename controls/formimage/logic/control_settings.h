// The control's own settings in the registry, under "Software\Orvo\Velmora":
// the trace file, the install path and the pad model.
#pragma once

#include <string>

#include "controls/formimage/logic/registry_class.h"

namespace plenvo {

class ControlSettings {
public:
    // The text of `name` in the user's hive, or the machine's; "" when absent.
    std::string Read(const std::string& name, bool machine = false);
    // Writes `name` as a string in the user's hive; a failure is passed over.
    void Write(const std::string& name, const std::string& value);

private:
    RegistryClass reg_;
};

}  // namespace plenvo
