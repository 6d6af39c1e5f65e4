/*
 * Reads and writes the control's named settings through one RegistryClass, setting its hive, key
 * and value fields before each call because the same object is reused.
 */
#include "controls/formimage/logic/control_settings.h"

namespace plenvo {

namespace {

const char kSettingsKey[] = "Software\\Orvo\\Velmora";

}  // namespace

std::string ControlSettings::Read(const std::string& name, bool machine) {
    reg_.classKey = static_cast<int32_t>(machine ? kHkeyLocalMachine : kHkeyCurrentUser);
    reg_.sectionKey = kSettingsKey;
    reg_.valueKey = name;
    // An empty default makes a missing value read as "".
    reg_.defaultValue = std::string();
    return RegDataText(reg_.GetValue());
}

void ControlSettings::Write(const std::string& name, const std::string& value) {
    // Writes always go to the user's hive, whichever hive Read last used.
    reg_.classKey = static_cast<int32_t>(kHkeyCurrentUser);
    reg_.sectionKey = kSettingsKey;
    reg_.valueKey = name;
    reg_.valueType = kRegSz;
    reg_.SetValue(value, nullptr);
}

}  // namespace plenvo
