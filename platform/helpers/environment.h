// Environment strings the Windows way: %NAME% replaced by the variable's
// value, names compared without regard to letter case.
#pragma once

#include <optional>
#include <string>

namespace orvo::env {

// The variable exactly as this process has it, "" when it is not set: for
// this system's own switches (ORVO_...) and the POSIX names.
std::string Value(const char* name);

// The variable's value: an exact match first, then one that differs only in
// letter case. The Windows names the controls may use and this platform does not
// set (TEMP, TMP, USERPROFILE, WINDIR, SYSTEMROOT, SYSTEMDRIVE, PROGRAMDATA,
// ALLUSERSPROFILE, USERNAME, COMPUTERNAME) fall back to their counterparts here.
std::optional<std::string> GetVariable(const std::string& name);

// Every %NAME% of a defined variable replaced by its value; an undefined name,
// "%%" and a lone "%" stay as they are.
std::string ExpandEnvironmentStrings(const std::string& text);

}  // namespace orvo::env
