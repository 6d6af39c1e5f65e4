/*
 * Reads and writes the program's settings as registry values of the current user. They sit under
 * kProfileKey, with one subkey per section. A missing value yields the caller's default.
 */
#include "scanner/core/profile.h"

#include "platform/winapi/registry.h"

namespace imbrel {

const char kProfileKey[] = "Software\\Local AppWizard-Generated Applications\\Imbrel";

namespace {
// Section "Settings" gives kProfileKey followed by \Settings.
std::string SectionKey(const std::string& section) { return std::string(kProfileKey) + "\\" + section; }
}  // namespace

int GetProfileInt(const std::string& section, const std::string& name, int defaultValue) {
    auto value = orvo::reg::GetDWord(orvo::reg::Hive::CurrentUser, SectionKey(section), name);
    return value ? static_cast<int>(*value) : defaultValue;
}

bool WriteProfileInt(const std::string& section, const std::string& name, int value) {
    // Stored as the int's 32-bit pattern, so GetProfileInt's cast gives -1 back as -1.
    return orvo::reg::SetDWord(orvo::reg::Hive::CurrentUser, SectionKey(section), name,
                               static_cast<uint32_t>(value));
}

std::string GetProfileString(const std::string& section, const std::string& name,
                             const std::string& defaultValue) {
    auto value = orvo::reg::GetString(orvo::reg::Hive::CurrentUser, SectionKey(section), name);
    return value ? *value : defaultValue;
}

bool WriteProfileString(const std::string& section, const std::string& name, const std::string& value) {
    return orvo::reg::SetString(orvo::reg::Hive::CurrentUser, SectionKey(section), name, value);
}

}  // namespace imbrel
