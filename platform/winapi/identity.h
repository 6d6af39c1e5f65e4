// Who and where: the login name of the user running the process and the
// machine's name.
#pragma once

#include <string>

namespace orvo::identity {

std::string LoginName();     // getpwuid(geteuid()), else $USER
std::string ComputerName();  // gethostname

}  // namespace orvo::identity
