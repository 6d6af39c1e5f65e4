// Shared set-up of the signing control's tests.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/test_env.h"

namespace nimbrex::test {

// Fresh folders, and a system temporary folder named ".../Temp" (the name
// the purges insist on) through TMP. Returns that folder.
inline std::string FreshTempFolder() {
    orvo::test::ResetTestEnvironment();
    const std::string temp = orvo::test::MakeTempFolder("os") + "/Temp";
    ::mkdir(temp.c_str(), 0755);
    setenv("TMP", temp.c_str(), 1);
    return temp;
}

}  // namespace nimbrex::test
