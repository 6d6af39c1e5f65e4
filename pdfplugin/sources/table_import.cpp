/*
 * Finds a viewer table by name and returns the table with the version it serves, or an empty
 * result when no table is found.
 */
#include "pdfplugin/sources/table_import.h"

namespace penvoss {

ImportedTable ImportTable(const char* name, uint32_t requested) {
    const PluginState& state = State();
    const PvAtom atom = state.core->AtomFromString(name);
    // With support version 6 or later, the viewer is asked directly and reports the version it
    // actually served.
    if (state.supportVersion >= PvVersion(6, 0) && state.support) {
        const void* table = state.core->FindTable(atom, requested);
        if (table) {
            const uint32_t answered = state.support->TableVersion(table);
            if (answered != kPvVersionUnknown) return {table, answered};
        }
    }
    // The walk only ever offers versions at or above the one asked for.
    for (uint32_t version : kFallbackVersions) {
        // The walk stops at the first entry below the request, so entries after it are never
        // tried.
        if (version < requested) break;
        if (const void* table = state.core->FindTable(atom, version)) return {table, version};
    }
    return {};
}

}  // namespace penvoss
