// The registry entries of a creatable class under HKCR: its class id with
// the module that serves it, its ProgID, and for a control the entries a
// container looks for (misc status, toolbox bitmap, type library).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/hresult.h"

namespace orvo::com {

struct ClassRegistration {
    std::string clsid;     // "{...}"
    std::string progId;    // may be empty
    std::string typeName;  // the class key's default value
    bool control = false;
    uint32_t miscStatus = 0;
    int toolboxBitmap = 1;
    std::string threadingModel = "Apartment";
    std::string typeLibId;       // controls: the library that describes the class
    std::string typeLibVersion;  // "1.0"
    // Component categories the class implements: (category id, description).
    // The category's own key stays when the class is unregistered, as other
    // classes may name it.
    std::vector<std::pair<std::string, std::string>> categories;
};

// Writes the class's keys; on a failed write takes back what it wrote and
// returns kRegistryAccess.
HResult RegisterClassKeys(const ClassRegistration& info, const std::string& modulePath);
// Removes the class id's key and the ProgID's key when it still names this
// class. Keys already gone are no failure.
HResult UnregisterClassKeys(const ClassRegistration& info);

// HKCR\<ProgID>\CLSID. kInvalidClassString when the ProgID is not registered.
HResult ClassIdFromProgId(const std::string& progId, std::string* clsid);
// HKCR\CLSID\{clsid}\InprocServer32. kClassNotRegistered when missing.
HResult ServerModuleOfClass(const std::string& clsid, std::string* modulePath);

}  // namespace orvo::com
