// The server side of a control's shared object: its class factories, its
// type library resource, self-registration and the C entry points that a
// container finds with dlsym.
//
// A module defines one static Module and exports it with
// ORVO_COM_SERVER_MODULE(FunctionReturningTheModule). The shared object is
// built with hidden visibility so that only the entry points are exported.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/class_registration.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_frame.h"
#include "platform/com/type_library.h"
#include "platform/com/container_loop.h"
#include "platform/winapi/msgbox.h"
#include "platform/winapi/prompts.h"

namespace orvo::com {

class ClassFactory {
public:
    virtual ~ClassFactory();
    virtual HResult CreateInstance(std::shared_ptr<DispatchObject>* object) = 0;
    virtual const ClassRegistration& Registration() const = 0;
};

// Bumped whenever a type that crosses between a container and a module
// changes (variants, dispatch objects, controls, host services): a module
// built against another version is refused before any object is exchanged.
constexpr uint32_t kComLayerVersion = 5;

// What a container offers the modules it loads. A module keeps its own
// copy of the platform layer, so the container hands its message-box
// presenter over explicitly.
struct HostServices {
    msgbox::Presenter messageBox;
    prompt::Presenter prompts;  // usually prompt::Present of the container
    EventLoop* loop = nullptr;  // the container's loop: timers, clock, completions
    FrameService propertyFrame;  // usually OpenPropertyFrame of the container
};

// In a module: checks the container's layer version, then takes its
// services (null: none yet). Called through the entry point OrvoComSetHost;
// kLayerVersionMismatch when the versions differ (nothing is installed).
HResult InstallHostServices(const HostServices* services, uint32_t containerLayerVersion);

class Module {
public:
    using Creator = std::function<std::shared_ptr<DispatchObject>()>;

    // The resource as embedded at build time (see orvo_com_embed_type_library).
    Module(const char* typeLibraryResource, size_t size);
    ~Module();

    void AddClass(ClassRegistration registration, Creator create);

    // kClassNotAvailable for a class id this module does not serve.
    HResult GetClassObject(const std::string& clsid, ClassFactory** factory);

    // Type library first (failure: kSelfRegTypeLib, and no class is
    // written), then every class (failure: kSelfRegClass).
    HResult RegisterServer(const std::string& modulePath) const;
    // The same steps to take the entries back, with the same results.
    HResult UnregisterServer(const std::string& modulePath) const;
    // kOk when no object of this module is alive, else kFalse.
    HResult CanUnloadNow() const;

    std::string_view TypeLibraryResource() const { return resource_; }
    std::vector<ClassRegistration> Classes() const;

private:
    class Factory;
    std::string_view resource_;
    std::vector<std::unique_ptr<Factory>> factories_;
};

// The path of the shared object (or program) that holds `address`.
std::string ModulePathOf(const void* address);

}  // namespace orvo::com

#define ORVO_COM_EXPORT extern "C" __attribute__((visibility("default")))

// Defines the module's entry points:
//   int32_t DllGetClassObject(const char* clsid, orvo::com::ClassFactory** factory)
//   int32_t DllRegisterServer(), DllUnregisterServer(), DllCanUnloadNow()
//   int32_t OrvoComSetHost(const orvo::com::HostServices* services, uint32_t layerVersion)
#define ORVO_COM_SERVER_MODULE(getModule)                                                                   \
    ORVO_COM_EXPORT int32_t DllGetClassObject(const char* clsid, ::orvo::com::ClassFactory** factory) {    \
        return (getModule)().GetClassObject(clsid ? clsid : "", factory);                                \
    }                                                                                                       \
    ORVO_COM_EXPORT int32_t DllRegisterServer() {                                                           \
        return (getModule)().RegisterServer(                                                                \
            ::orvo::com::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));                \
    }                                                                                                       \
    ORVO_COM_EXPORT int32_t DllUnregisterServer() {                                                         \
        return (getModule)().UnregisterServer(                                                              \
            ::orvo::com::ModulePathOf(reinterpret_cast<const void*>(&DllUnregisterServer)));              \
    }                                                                                                       \
    ORVO_COM_EXPORT int32_t DllCanUnloadNow() { return (getModule)().CanUnloadNow(); }                     \
    ORVO_COM_EXPORT int32_t OrvoComSetHost(const ::orvo::com::HostServices* services, uint32_t layerVersion) { \
        return ::orvo::com::InstallHostServices(services, layerVersion);                                    \
    }
