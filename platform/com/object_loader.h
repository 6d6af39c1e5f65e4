// The container side: loading a control's shared object, asking it to
// register or unregister itself, and creating objects by class id or ProgID
// through the registry. Modules stay loaded for the life of the process.
#pragma once

#include <memory>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/server_module.h"

namespace orvo::com {

// Services handed to every module loaded from now on (and to those already
// loaded).
void SetHostServices(const HostServices& services);

// Loads `modulePath` and calls its DllRegisterServer / DllUnregisterServer.
// kModuleNotFound when it cannot be loaded, kErrorInModule when it has no
// such entry point; otherwise the module's own result.
HResult RegisterServerModule(const std::string& modulePath);
HResult UnregisterServerModule(const std::string& modulePath);

// `classIdOrProgId` is "{...}" or a ProgID. A class with no in-process
// module but a LocalServer32 command line is created out of process (see
// local_server.h). Results: kInvalidClassString
// (unknown ProgID), kClassNotRegistered (no server for the class id),
// kModuleNotFound, kErrorInModule, kClassNotAvailable (the module does not
// serve the class), or the factory's result.
HResult CreateObject(const std::string& classIdOrProgId, std::shared_ptr<DispatchObject>* object);

// The same, straight from a module file (no registry).
HResult CreateObjectFromModule(const std::string& modulePath, const std::string& clsid,
                               std::shared_ptr<DispatchObject>* object);

}  // namespace orvo::com
