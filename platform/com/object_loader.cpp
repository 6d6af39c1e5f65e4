/*
 * Loads control modules with dlopen, hands each the host's services through its OrvoComSetHost
 * entry, and calls their register, unregister and class-object entries. LoadModule is the one gate
 * to a module: under one mutex it answers a cached handle or a cached refusal, or opens the file
 * and runs the version handshake, remembering either outcome by path so a module is opened and
 * checked once. CreateObject resolves a ProgID or class id through the registry to a module path
 * or, for a class with only a LocalServer32 command, to an out-of-process server. SetHostServices
 * may come before or after modules load, as loaded ones are handed the services again.
 */
#include "platform/com/object_loader.h"

#include <dlfcn.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/com/class_registration.h"
#include "platform/com/local_server.h"
#include "platform/com/type_library.h"
#include "platform/winapi/process.h"
#include "platform/winapi/registry.h"

namespace orvo::com {

namespace {

using GetClassObjectFn = int32_t (*)(const char*, ClassFactory**);
using ServerFn = int32_t (*)();
using SetHostFn = int32_t (*)(const HostServices*, uint32_t);

std::mutex g_mutex;
std::map<std::string, void*> g_modules;  // path -> handle; never closed
std::map<std::string, HResult> g_refused;  // path -> why it may not be used
HostServices g_services;
// False until SetHostServices runs; until then every module is handed a null services pointer.
bool g_haveServices = false;

// Also the layer-version handshake: a module without the entry point or
// built against another version answers an error.
HResult GiveServices(void* handle) {
    auto setHost = reinterpret_cast<SetHostFn>(dlsym(handle, "OrvoComSetHost"));
    if (!setHost) return kLayerVersionMismatch;
    // A null pointer tells the module no services are set yet; the layer version goes along either
    // way, so the module can answer an error.
    return setHost(g_haveServices ? &g_services : nullptr, kComLayerVersion);
}

void* LoadModule(const std::string& path, HResult* why) {
    std::lock_guard<std::mutex> lock(g_mutex);
    *why = kModuleNotFound;
    // why was preset to kModuleNotFound, so a failed dlopen below, which leaves it alone, reports
    // that.
    auto refused = g_refused.find(path);
    // A refused path is never reopened; the result its handshake gave is answered on every later
    // call.
    if (refused != g_refused.end()) {
        *why = refused->second;
        return nullptr;
    }
    auto it = g_modules.find(path);
    if (it != g_modules.end()) return it->second;
    // Local symbols: two modules never see each other's copy of the layer.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Nothing is cached for a file that would not open, so a later call tries it again.
    if (!handle) return nullptr;
    HResult hr = GiveServices(handle);
    if (Failed(hr)) {
        g_refused[path] = hr;  // kept loaded: its static objects may already be alive
        *why = hr;
        return nullptr;
    }
    g_modules[path] = handle;
    return handle;
}

HResult CallServerEntry(const std::string& modulePath, const char* entry) {
    HResult why = kOk;
    void* handle = LoadModule(modulePath, &why);
    if (!handle) return why;
    auto function = reinterpret_cast<ServerFn>(dlsym(handle, entry));
    if (!function) return kErrorInModule;
    return function();
}

}  // namespace

void SetHostServices(const HostServices& services) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_services = services;
    g_haveServices = true;
    // Runs with the lock held, so no module can be added to the map while services are handed
    // round.
    for (const auto& [path, handle] : g_modules) GiveServices(handle);
}

HResult RegisterServerModule(const std::string& modulePath) {
    return CallServerEntry(modulePath, "DllRegisterServer");
}

HResult UnregisterServerModule(const std::string& modulePath) {
    return CallServerEntry(modulePath, "DllUnregisterServer");
}

HResult CreateObjectFromModule(const std::string& modulePath, const std::string& clsid,
                               std::shared_ptr<DispatchObject>* object) {
    if (!object) return kPointer;
    // Cleared first, so a call that fails leaves no earlier object in *object.
    object->reset();
    HResult why = kOk;
    void* handle = LoadModule(modulePath, &why);
    if (!handle) return why;
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    if (!getClassObject) return kErrorInModule;
    ClassFactory* factory = nullptr;
    HResult hr = getClassObject(clsid.c_str(), &factory);
    if (Failed(hr)) return hr;
    // A success with no factory means the module does not serve this class.
    if (!factory) return kClassNotAvailable;
    return factory->CreateInstance(object);
}

HResult CreateObject(const std::string& classIdOrProgId, std::shared_ptr<DispatchObject>* object) {
    if (!object) return kPointer;
    object->reset();
    std::string clsid;
    if (IsGuidText(classIdOrProgId)) {
        clsid = CanonicalGuid(classIdOrProgId);
    } else {
        HResult hr = ClassIdFromProgId(classIdOrProgId, &clsid);
        if (Failed(hr)) return hr;
    }
    std::string modulePath;
    HResult hr = ServerModuleOfClass(clsid, &modulePath);
    // Only a class with no in-process module is tried out of process; any other lookup failure is
    // answered as is.
    if (hr == kClassNotRegistered) {
        // A class served by a program of its own: one process per object.
        std::optional<std::string> command =
            reg::GetString(reg::Hive::ClassesRoot, "CLSID\\" + clsid + "\\LocalServer32", "");
        // An absent or empty command falls through, and kClassNotRegistered is answered below.
        if (command && !command->empty()) {
            return CreateLocalServerObject(process::SplitCommandLine(*command), clsid, object);
        }
    }
    if (Failed(hr)) return hr;
    return CreateObjectFromModule(modulePath, clsid, object);
}

}  // namespace orvo::com
