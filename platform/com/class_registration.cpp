/*
 * Writes and removes a class's keys under HKCR through the registry wrapper. RegisterClassKeys
 * checks every GUID before writing anything. It then writes through Writer, which notes each key
 * that did not exist before its write and skips all writes after the first failure. On failure it
 * deletes those keys newest first and prunes empty keys under CLSID. UnregisterClassKeys and the
 * two lookups read back what registration writes: the CLSID key, the ProgID's CLSID value and
 * InprocServer32's default value.
 */
#include "platform/com/class_registration.h"

#include <vector>

#include "platform/com/type_library.h"
#include "platform/winapi/registry.h"

namespace orvo::com {

namespace {

using reg::Hive;

// created holds keys in the order this writer made them; ok latches false at the first failed
// write.
struct Writer {
    std::vector<std::string> created;
    bool ok = true;

    void Default(const std::string& key, const std::string& value) { Named(key, "", value); }
    void Named(const std::string& key, const std::string& name, const std::string& value) {
        if (!ok) return;
        // Existence is checked before the write, so only keys this registration made are rolled
        // back; keys that were already there stay.
        if (!reg::KeyExists(Hive::ClassesRoot, key)) created.push_back(key);
        ok = reg::SetString(Hive::ClassesRoot, key, name, value);
    }
    // Reverse order removes each subkey before the key it was created under, since parents are
    // written first.
    void RollBack() {
        for (auto it = created.rbegin(); it != created.rend(); ++it) reg::DeleteKey(Hive::ClassesRoot, *it);
    }
};

}  // namespace

HResult RegisterClassKeys(const ClassRegistration& info, const std::string& modulePath) {
    // Every id is validated up front, so a bad category id fails with nothing written.
    if (!IsGuidText(info.clsid)) return kInvalidArg;
    for (const auto& category : info.categories) {
        if (!IsGuidText(category.first)) return kInvalidArg;
    }
    // The canonical form makes differently written forms of the same id land on one key.
    const std::string clsid = CanonicalGuid(info.clsid);
    const std::string key = "CLSID\\" + clsid;
    Writer w;
    w.Default(key, info.typeName);
    w.Default(key + "\\InprocServer32", modulePath);
    w.Named(key + "\\InprocServer32", "ThreadingModel", info.threadingModel);
    if (!info.progId.empty()) w.Default(key + "\\ProgID", info.progId);
    if (info.control) {
        w.Default(key + "\\Control", "");
        w.Default(key + "\\ToolboxBitmap32", modulePath + ", " + std::to_string(info.toolboxBitmap));
        // The status bits go as a decimal string under subkey "1": kMiscSetClientSiteFirst |
        // kMiscInsideOut | kMiscRecomposeOnResize is 0x20081, written "131201".
        w.Default(key + "\\MiscStatus", "0");
        w.Default(key + "\\MiscStatus\\1", std::to_string(info.miscStatus));
        if (!info.typeLibId.empty()) {
            w.Default(key + "\\TypeLib", CanonicalGuid(info.typeLibId));
            w.Default(key + "\\Version", info.typeLibVersion);
        }
    }
    for (const auto& [category, description] : info.categories) {
        // Descriptions are kept to 127 characters, per locale (0x409 here).
        w.Named("Component Categories\\" + CanonicalGuid(category), "409", description.substr(0, 127));
        // This key sits under the class key, so UnregisterClassKeys removes it with the class
        // while the category's own key stays.
        w.Default(key + "\\Implemented Categories\\" + CanonicalGuid(category), "");
    }
    if (!info.progId.empty()) {
        // The ProgID key names the class id back; ClassIdFromProgId reads this value, and
        // UnregisterClassKeys checks it before deleting.
        w.Default(info.progId, info.typeName);
        w.Default(info.progId + "\\CLSID", clsid);
    }
    if (w.ok) return kOk;
    w.RollBack();
    PruneEmptyClassesKeys("CLSID");
    return kRegistryAccess;
}

HResult UnregisterClassKeys(const ClassRegistration& info) {
    if (!IsGuidText(info.clsid)) return kInvalidArg;
    const std::string clsid = CanonicalGuid(info.clsid);
    bool ok = true;
    const std::string key = "CLSID\\" + clsid;
    // A class key that is already gone is not a failure.
    if (reg::KeyExists(Hive::ClassesRoot, key)) ok = reg::DeleteKey(Hive::ClassesRoot, key);
    PruneEmptyClassesKeys("CLSID");
    if (!info.progId.empty() && reg::KeyExists(Hive::ClassesRoot, info.progId)) {
        std::optional<std::string> owner = reg::GetString(Hive::ClassesRoot, info.progId + "\\CLSID", "");
        // The ProgID is removed only when it has no CLSID value or names this class, so a ProgID
        // since registered to another class is kept. DeleteKey runs before "&& ok", so an earlier
        // failure still lets it run.
        if (!owner || CanonicalGuid(*owner) == clsid) ok = reg::DeleteKey(Hive::ClassesRoot, info.progId) && ok;
    }
    return ok ? kOk : kRegistryAccess;
}

HResult ClassIdFromProgId(const std::string& progId, std::string* clsid) {
    // A ProgID is one key name; separators would reach other keys.
    if (progId.empty() || progId.find_first_of("\\/") != std::string::npos) return kInvalidClassString;
    std::optional<std::string> value = reg::GetString(Hive::ClassesRoot, progId + "\\CLSID", "");
    // A value that is not GUID text counts as not registered.
    if (!value || !IsGuidText(*value)) return kInvalidClassString;
    *clsid = CanonicalGuid(*value);
    return kOk;
}

HResult ServerModuleOfClass(const std::string& clsid, std::string* modulePath) {
    if (!IsGuidText(clsid)) return kInvalidClassString;
    std::optional<std::string> value =
        reg::GetString(Hive::ClassesRoot, "CLSID\\" + CanonicalGuid(clsid) + "\\InprocServer32", "");
    // An empty module path counts as not registered.
    if (!value || value->empty()) return kClassNotRegistered;
    *modulePath = *value;
    return kOk;
}

}  // namespace orvo::com
