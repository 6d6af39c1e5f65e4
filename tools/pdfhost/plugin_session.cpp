/*
 * Drives a plug-in through the viewer's loading steps in a fixed order: PlugInMain, setup, the
 * handshake callback, export, then import. It stops at the first step that answers false or is
 * missing, and says the reason followed by "not loaded". Each callback the plug-in hands over is
 * kept in lifecycle_ so that Close can destroy the ones the viewer still resolves. init_ and
 * unload_ are kept for Init and Unload, which act only while loaded_ is true.
 */
#include "tools/pdfhost/plugin_session.h"

#include <dlfcn.h>

#include "tools/pdfhost/viewer.h"

namespace pdfhost {
namespace {

// A PvBool is said as its number, so a TRUE other than 1 shows as given.
std::string Answer(PvBool value) { return std::to_string(value); }

// Calls a lifecycle callback the plug-in handed over.
std::optional<PvBool> CallLifecycle(PvCallback callback) {
    // When the viewer yields no procedure for the callback, the result is nullopt, which callers
    // say as "missing" rather than as an answer.
    PvProc proc = Viewer::Instance().ProcOf(callback);
    if (!proc) return std::nullopt;
    return reinterpret_cast<PvLifecycleProc>(proc)();
}

}  // namespace

PluginSession::~PluginSession() { Close(); }

void PluginSession::Close() {
    // Because of the ProcOf check, only callbacks the viewer still resolves to a procedure reach
    // DestroyCallback.
    for (PvCallback callback : lifecycle_) {
        if (Viewer::Instance().ProcOf(callback)) Viewer::Instance().DestroyCallback(callback);
    }
    lifecycle_.clear();
    // Unloaded plug-ins stay mapped: the viewer may still hold their texts.
    library_ = nullptr;
}

bool PluginSession::Refuse(const std::string& why) {
    Viewer::Instance().Say(why);
    Viewer::Instance().Say("not loaded");
    loaded_ = false;
    return false;
}

bool PluginSession::Load(const std::string& path, const LoadOptions& options) {
    Viewer& viewer = Viewer::Instance();
    if (loaded_) return Refuse("a plug-in is already loaded");
    if (!viewer.Core()) return Refuse("no Core table offered");
    // RTLD_NOW resolves every symbol at dlopen, so a missing one fails here and not in the middle
    // of a later call.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) return Refuse(std::string("dlopen failed: ") + dlerror());
    auto entry = reinterpret_cast<PvPlugInMainProc>(dlsym(library_, PV_PLUGIN_ENTRY_NAME));
    if (!entry) return Refuse("no PlugInMain");

    uint32_t handshake = 0;
    PvSetupProc setup = nullptr;
    int mainWindow = 0;
    // The window data points at a local int, which lives only as long as this Load call.
    const PvWindowData windowData{&mainWindow, library_};
    // handshake and setup are outputs: the plug-in writes the version it speaks and its setup
    // procedure.
    const PvBool mainAnswer = entry(options.viewerVersion, &handshake, &setup, &windowData);
    viewer.Say("PlugInMain " + Answer(mainAnswer) + " handshake " + FormatVersion(handshake));
    // An answer of TRUE without a setup procedure is still a refusal.
    if (!mainAnswer || !setup) return Refuse("PlugInMain refused");

    // Unless it is overridden, the setup data carries back the version the plug-in returned from
    // PlugInMain.
    PvSetupData setupData{options.setupDataVersion.value_or(handshake), viewer.Extension(), viewer.Core(), nullptr};
    const PvBool setupAnswer = setup(handshake, &setupData);
    viewer.Say("setup " + Answer(setupAnswer));
    if (!setupAnswer) return Refuse("setup refused");

    // It is recorded before it is checked, so a refusal below still leaves it in lifecycle_ for
    // Close.
    lifecycle_.push_back(setupData.handshakeCallback);
    PvProc handshakeProc = viewer.ProcOf(setupData.handshakeCallback);
    if (!handshakeProc) return Refuse("no handshake callback");
    const uint32_t handshakeVersion = options.handshakeVersion.value_or(handshake);
    PvHandshakeData handshakeData{handshakeVersion, viewer.Atom("Viewer"), kPvNullAtom, nullptr, nullptr, nullptr,
                                  nullptr};
    const PvBool handshakeAnswer = reinterpret_cast<PvHandshakeProc>(handshakeProc)(handshakeVersion, &handshakeData);
    // Non-null callbacks are kept even when the handshake answers false, so Close still sees them.
    for (PvCallback callback : {handshakeData.exportCallback, handshakeData.importCallback,
                                handshakeData.initCallback, handshakeData.unloadCallback}) {
        if (callback) lifecycle_.push_back(callback);
    }
    const char* extension = viewer.AtomString(handshakeData.extensionName);
    viewer.Say("handshake " + Answer(handshakeAnswer) + " extension " + (extension ? extension : "none"));
    if (!handshakeAnswer) return Refuse("handshake refused");

    // Export must answer TRUE before import is asked. A missing export callback is refused just
    // like a false answer.
    const auto exported = CallLifecycle(handshakeData.exportCallback);
    viewer.Say("export " + (exported ? Answer(*exported) : std::string("missing")));
    if (!exported || !*exported) return Refuse("export refused");
    const auto imported = CallLifecycle(handshakeData.importCallback);
    viewer.Say("import " + (imported ? Answer(*imported) : std::string("missing")));
    if (!imported || !*imported) return Refuse("import refused");

    // Only after every step has passed do init_, unload_ and loaded_ change.
    init_ = handshakeData.initCallback;
    unload_ = handshakeData.unloadCallback;
    loaded_ = true;
    viewer.Say("loaded");
    return true;
}

bool PluginSession::Init() {
    if (!loaded_) {
        Viewer::Instance().Say("init: not loaded");
        return false;
    }
    const auto answer = CallLifecycle(init_);
    Viewer::Instance().Say("init " + (answer ? Answer(*answer) : std::string("missing")));
    // Init succeeds only when the callback is present and answers TRUE. loaded_ stays true either
    // way, so a plug-in that failed to init can still be unloaded.
    return answer && *answer;
}

bool PluginSession::Unload() {
    if (!loaded_) {
        Viewer::Instance().Say("unload: not loaded");
        return false;
    }
    const auto answer = CallLifecycle(unload_);
    Viewer::Instance().Say("unload " + (answer ? Answer(*answer) : std::string("missing")));
    // ForgetRecord runs and loaded_ drops whatever unload answered, so a second Unload says "not
    // loaded".
    Viewer::Instance().ForgetRecord();
    loaded_ = false;
    return answer && *answer;
}

}  // namespace pdfhost
