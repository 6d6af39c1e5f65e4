// The base transfer password: a setting of the deployment, kept in the
// registry store (HKLM "Software\Orvo\Security", value
// "NimbrexTransferPassword"), never compiled in. Missing: empty.
#pragma once

#include <string>

namespace nimbrex {

extern const char kSecurityKey[];
extern const char kTransferPasswordValue[];

std::string BaseTransferPassword();

}  // namespace nimbrex
