// What the plug-in keeps for its life: the viewer's handles and the tables
// it imported. Filled by the setup step and the import callback.
#pragma once

#include <cstdint>

#include "platform/pdfviewer/plugin_entry.h"

namespace penvoss {

struct ImportedTable {
    const void* table = nullptr;
    uint32_t version = 0;
};

struct PluginState {
    void* hostMainWindow = nullptr;
    void* moduleInstance = nullptr;
    PvExtensionId extension = nullptr;
    const PvCoreTable* core = nullptr;
    const PvSupportTable* support = nullptr;
    uint32_t supportVersion = 0;
    // Tables the handler calls, out of the import list.
    const PvCosTable* cos = nullptr;
    const PvModelTable* model = nullptr;
    const PvViewTable* view = nullptr;
    const PvExtraTable* extra = nullptr;
    // The signature layers, from the import callback.
    const PvPubSecTable* pubSec = nullptr;
    const PvDigSigTable* digSig = nullptr;
    const void* forms = nullptr;
};

PluginState& State();

// A table pointer is used only when the viewer's table is at least as long
// as the struct this build knows.
template <class Table>
const Table* AsTable(const void* table) {
    auto* typed = static_cast<const Table*>(table);
    return typed && typed->size >= sizeof(Table) ? typed : nullptr;
}

}  // namespace penvoss
