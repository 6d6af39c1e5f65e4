// Importing a viewer table by name and version, with the fallback walk for
// viewers that cannot say which version a table has.
#pragma once

#include "pdfplugin/sources/plugin_state.h"

namespace penvoss {

// Newest first.
inline constexpr uint32_t kFallbackVersions[] = {
    PvVersion(5, 1), PvVersion(5, 0), PvVersion(4, 5), PvVersion(4, 0),
    PvVersion(2, 3), PvVersion(2, 2), PvVersion(2, 1),
};

// The table and the version it was found at; version 0 when missing.
ImportedTable ImportTable(const char* name, uint32_t requested);

}  // namespace penvoss
