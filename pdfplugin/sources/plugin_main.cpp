// The plug-in's entry and its handshake with the viewer: PlugInMain, the
// setup step, the handshake callback and the four life-cycle callbacks.
// Every function here is called from C and throws nothing.
#include <dlfcn.h>

#include <memory>
#include <new>

#include "pdfplugin/sources/DSHandler/ds_registration.h"
#include "pdfplugin/sources/entry_profile.h"
#include "pdfplugin/sources/table_import.h"

namespace penvoss {

// A function-local static, so the state is built on first call, whichever entry point runs first.
PluginState& State() {
    static PluginState state;
    return state;
}

namespace {

// Present from a successful init until unload.
std::unique_ptr<char> g_registrationMarker;

// Wraps a plain function as a viewer callback for this extension. It needs state.core and
// state.extension from the setup step.
PvCallback MakeCallback(PvProc proc) {
    const PluginState& state = State();
    return state.core->NewCallback(state.extension, proc);
}

template <class Fn>
PvProc AsProc(Fn fn) {
    // The cast erases the signature, so each function passed here must match the arguments the
    // viewer calls its slot with.
    return reinterpret_cast<PvProc>(fn);
}

// Nothing is exported, and this callback always answers success.
PvBool ExportCallback() noexcept { return 1; }

PvBool ImportCallback() noexcept {
    PluginState& state = State();
    // Both signature tables are looked up at version 1. Each must be present and long enough for
    // AsTable to accept it, or the import fails.
    const PvAtom pubSec = state.core->AtomFromString("PubSecHFT");
    state.pubSec = AsTable<PvPubSecTable>(state.core->FindTable(pubSec, 1));
    const PvAtom digSig = state.core->AtomFromString("DigSigHFT");
    state.digSig = AsTable<PvDigSigTable>(state.core->FindTable(digSig, 1));
    if (!state.pubSec || !state.digSig) return 0;
    // Forms is kept untyped, so only its presence is checked, at the build's formsVersion.
    state.forms = state.core->FindTable(state.core->AtomFromString("Forms"), kEntry.formsVersion);
    return state.forms != nullptr;
}

PvBool InitCallback() noexcept {
    // The marker records that init got as far as registering, so unload unregisters only in that
    // case. An allocation failure fails init.
    g_registrationMarker.reset(new (std::nothrow) char(1));
    if (!g_registrationMarker) return 0;
    return RegisterHandler();
}

PvBool UnloadCallback() noexcept {
    if (g_registrationMarker) {
        UnregisterHandler();
        g_registrationMarker.reset();
    }
    return 1;
}

PvBool HandshakeCallback(uint32_t handshakeVersion, PvHandshakeData* data) noexcept {
    // Only the kPvHandshakeV2 handshake is accepted.
    if (handshakeVersion != kPvHandshakeV2 || !data) return 0;
    data->extensionName = State().core->AtomFromString(kEntry.extensionName);
    // Each life-cycle callback is wrapped through MakeCallback, so the core table from setup must
    // already be in place.
    data->exportCallback = MakeCallback(AsProc(&ExportCallback));
    data->importCallback = MakeCallback(AsProc(&ImportCallback));
    data->initCallback = MakeCallback(AsProc(&InitCallback));
    data->unloadCallback = MakeCallback(AsProc(&UnloadCallback));
    return 1;
}

// Keeps the table under the name the handler uses it by.
void KeepImported(const char* name, const ImportedTable& imported) {
    PluginState& state = State();
    const std::string_view table(name);
    if (table == "Core") {
        // A Core table that fails AsTable leaves the one from setup in place. The other tables are
        // overwritten even when the result is null.
        if (auto* core = AsTable<PvCoreTable>(imported.table)) state.core = core;
    } else if (table == "Cos") {
        state.cos = AsTable<PvCosTable>(imported.table);
    } else if (table == "PDModel") {
        state.model = AsTable<PvModelTable>(imported.table);
    } else if (table == "AcroView") {
        state.view = AsTable<PvViewTable>(imported.table);
    } else if (table == "ASExtra") {
        state.extra = AsTable<PvExtraTable>(imported.table);
    }
}

PvBool SetupStep(uint32_t handshakeVersion, PvSetupData* data) noexcept {
    // Both the argument and the data's own version must equal kPvHandshakeV2.
    if (!data || handshakeVersion != kPvHandshakeV2 || data->handshakeVersion != kPvHandshakeV2) return 0;
    PluginState& state = State();
    state.extension = data->extension;
    state.core = AsTable<PvCoreTable>(data->core);
    if (!state.core) return 0;

    const PvAtom supportName = state.core->AtomFromString("AcroSupport");
    // A support table found at version 6 only supplies supportVersion, which decides how
    // ImportTable searches. state.support is then replaced by the imported table.
    if (auto* support = AsTable<PvSupportTable>(state.core->FindTable(supportName, PvVersion(6, 0)))) {
        state.support = support;
        state.supportVersion = support->TableVersion(support);
    }
    const ImportedTable support = ImportTable("AcroSupport", kEntry.supportRequested);
    state.support = AsTable<PvSupportTable>(support.table);
    if (!state.support) return 0;

    // Any missing import fails the whole setup, so a build's list must name only tables its
    // viewers provide.
    for (int i = 0; i < kEntry.importCount; ++i) {
        const TableRequest& request = kEntry.imports[i];
        const ImportedTable imported = ImportTable(request.name, request.version);
        if (!imported.table) return 0;
        KeepImported(request.name, imported);
    }
    // The handshake callback is handed back only after every import has succeeded.
    data->handshakeCallback = MakeCallback(AsProc(&HandshakeCallback));
    return 1;
}

// The library entry: keeps the module's handle. Thread notifications do not
// exist here, so there is nothing to switch off.
__attribute__((constructor)) void LibraryEntry() {
    // dladdr gives the base address of the shared object that holds this function.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LibraryEntry), &info)) State().moduleInstance = info.dli_fbase;
}

}  // namespace
}  // namespace penvoss

// First call from the viewer: keeps its window and instance, agrees on a handshake version and
// hands back SetupStep.
extern "C" __attribute__((visibility("default"))) PvBool PlugInMain(uint32_t viewerHandshake, uint32_t* handshake,
                                                                    PvSetupProc* setup,
                                                                    const PvWindowData* windowData) noexcept {
    penvoss::PluginState& state = penvoss::State();
    if (windowData) {
        state.hostMainWindow = windowData->mainWindow;
        // Overwrites the module base that LibraryEntry stored with the viewer's instance value.
        state.moduleInstance = windowData->instance;
    }
    // A newer viewer version is answered with kPvHandshakeV2 and an older one is echoed back.
    // SetupStep still refuses anything but kPvHandshakeV2.
    if (handshake) *handshake = viewerHandshake > kPvHandshakeV2 ? kPvHandshakeV2 : viewerHandshake;
    if (setup) *setup = &penvoss::SetupStep;
    return 1;
}
