// The program's profile: HKCU\Software\Local AppWizard-Generated
// Applications\Imbrel\<section>, in the registry store.
#pragma once

#include <string>

namespace imbrel {

extern const char kProfileKey[];  // "Software\Local AppWizard-Generated Applications\Imbrel"

int GetProfileInt(const std::string& section, const std::string& name, int defaultValue);
bool WriteProfileInt(const std::string& section, const std::string& name, int value);
std::string GetProfileString(const std::string& section, const std::string& name,
                             const std::string& defaultValue = std::string());
bool WriteProfileString(const std::string& section, const std::string& name, const std::string& value);

}  // namespace imbrel
