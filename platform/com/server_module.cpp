/*
 * Serves a control module's classes, self-registration and unload checks, and takes the
 * container's services into this copy of the layer. Each class added is wrapped in a private
 * factory around its creator, and the factories are kept in the order added. Class ids are
 * canonicalised both when added and when looked up, so either spelling matches. The factory
 * pointers handed out stay owned by the module.
 */
#include "platform/com/server_module.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/com/object_loader.h"

namespace orvo::com {

ClassFactory::~ClassFactory() = default;

class Module::Factory : public ClassFactory {
public:
    Factory(ClassRegistration registration, Creator create)
        : registration_(std::move(registration)), create_(std::move(create)) {}

    HResult CreateInstance(std::shared_ptr<DispatchObject>* object) override {
        if (!object) return kPointer;
        *object = create_ ? create_() : nullptr;
        // A missing creator and a creator that returns null both report kOutOfMemory, with *object
        // left null.
        return *object ? kOk : kOutOfMemory;
    }
    const ClassRegistration& Registration() const override { return registration_; }

private:
    ClassRegistration registration_;
    Creator create_;
};

HResult InstallHostServices(const HostServices* services, uint32_t containerLayerVersion) {
    // The version is checked before anything else, so a mismatch installs nothing. Null services
    // then succeed without changes, and each service is installed only when it is set.
    if (containerLayerVersion != kComLayerVersion) return kLayerVersionMismatch;
    if (!services) return kOk;
    if (services->messageBox) msgbox::InstallPresenter(services->messageBox);
    if (services->prompts) prompt::ForwardAllTo(services->prompts);
    if (services->loop) InstallContainerLoop(services->loop);
    if (services->propertyFrame) UseContainerFrame(services->propertyFrame);
    // A control that hosts another hands it the same services: its copy of
    // the layer has none of its own.
    SetHostServices(*services);
    return kOk;
}

Module::Module(const char* typeLibraryResource, size_t size) : resource_(typeLibraryResource, size) {}

Module::~Module() = default;

void Module::AddClass(ClassRegistration registration, Creator create) {
    registration.clsid = CanonicalGuid(registration.clsid);
    factories_.push_back(std::make_unique<Factory>(std::move(registration), std::move(create)));
}

HResult Module::GetClassObject(const std::string& clsid, ClassFactory** factory) {
    if (!factory) return kPointer;
    *factory = nullptr;
    const std::string wanted = CanonicalGuid(clsid);
    for (const auto& candidate : factories_) {
        if (candidate->Registration().clsid == wanted) {
            *factory = candidate.get();
            return kOk;
        }
    }
    return kClassNotAvailable;
}

HResult Module::RegisterServer(const std::string& modulePath) const {
    TypeLibrary library;
    if (Failed(LoadTypeLibrary(resource_, &library)) || Failed(RegisterTypeLibrary(library, modulePath))) {
        return kSelfRegTypeLib;
    }
    for (const auto& factory : factories_) {
        // Stops at the first class that fails, leaving the classes before it registered.
        if (Failed(RegisterClassKeys(factory->Registration(), modulePath))) return kSelfRegClass;
    }
    return kOk;
}

HResult Module::UnregisterServer(const std::string&) const {
    TypeLibrary library;
    if (Failed(LoadTypeLibrary(resource_, &library)) || Failed(UnregisterTypeLibrary(library))) {
        return kSelfRegTypeLib;
    }
    HResult result = kOk;
    for (const auto& factory : factories_) {
        // Unlike registration, this carries on through every class and reports kSelfRegClass if
        // any one failed. The module path is not used.
        if (Failed(UnregisterClassKeys(factory->Registration()))) result = kSelfRegClass;
    }
    return result;
}

HResult Module::CanUnloadNow() const { return LiveObjectCount() == 0 ? kOk : kFalse; }

std::vector<ClassRegistration> Module::Classes() const {
    std::vector<ClassRegistration> classes;
    for (const auto& factory : factories_) classes.push_back(factory->Registration());
    return classes;
}

std::string ModulePathOf(const void* address) {
    Dl_info info{};
    // dladdr returns 0 when the address lies in no loaded object. Both that case and a missing
    // name give an empty path.
    if (dladdr(address, &info) == 0 || !info.dli_fname) return std::string();
    std::string path = info.dli_fname;
    // A relative name (as dlopen was given it) becomes absolute, since the
    // registry keeps it for later loads from anywhere.
    if (!path.empty() && path[0] != '/') {
        char resolved[4096];
        // If realpath fails, the relative name is kept as it is.
        if (realpath(path.c_str(), resolved)) path = resolved;
    }
    return path;
}

}  // namespace orvo::com
