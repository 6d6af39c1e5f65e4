#include "platform/com/object_loader.h"

#include <dlfcn.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/com/class_registration.h"
#include "platform/com/type_library.h"

namespace orvo::com {

namespace {

using GetClassObjectFn = int32_t (*)(const char*, ClassFactory**);
using ServerFn = int32_t (*)();
using SetHostFn = void (*)(const HostServices*);

std::mutex g_mutex;
std::map<std::string, void*> g_modules;  // path -> handle; never closed
HostServices g_services;
bool g_haveServices = false;

void GiveServices(void* handle) {
    if (!g_haveServices) return;
    if (auto setHost = reinterpret_cast<SetHostFn>(dlsym(handle, "OrvoComSetHost"))) setHost(&g_services);
}

void* LoadModule(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_modules.find(path);
    if (it != g_modules.end()) return it->second;
    // Local symbols: two modules never see each other's copy of the layer.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    g_modules[path] = handle;
    GiveServices(handle);
    return handle;
}

HResult CallServerEntry(const std::string& modulePath, const char* entry) {
    void* handle = LoadModule(modulePath);
    if (!handle) return kModuleNotFound;
    auto function = reinterpret_cast<ServerFn>(dlsym(handle, entry));
    if (!function) return kErrorInModule;
    return function();
}

}  // namespace

void SetHostServices(const HostServices& services) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_services = services;
    g_haveServices = true;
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
    object->reset();
    void* handle = LoadModule(modulePath);
    if (!handle) return kModuleNotFound;
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    if (!getClassObject) return kErrorInModule;
    ClassFactory* factory = nullptr;
    HResult hr = getClassObject(clsid.c_str(), &factory);
    if (Failed(hr)) return hr;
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
    if (Failed(hr)) return hr;
    return CreateObjectFromModule(modulePath, clsid, object);
}

}  // namespace orvo::com
