// cRegistry: one registry value addressed by hive, key path, value name and
// type, read and written through Value; keys tested, created and deleted;
// value and subkey names listed; file-type associations written.
//
// Another computer's registry is never reached on this platform: with
// Machine set, reads answer the default and writes write nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/formimage/logic/reg_data.h"

namespace plenvo {

enum RegistryClassKey : uint32_t {
    kHkeyClassesRoot = 0x80000000,
    kHkeyCurrentUser = 0x80000001,
    kHkeyLocalMachine = 0x80000002,
    kHkeyUsers = 0x80000003,
};

enum RegistryValueType : int32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegDwordBigEndian = 5,
    kRegLink = 6,
    kRegMultiSz = 7,
    kRegResourceList = 8,
    kRegFullResourceDescriptor = 9,
    kRegResourceRequirementsList = 10,
};

extern const char kRegistrySource[];  // "Plenvo.cRegistry"
constexpr int32_t kRegistryWriteError = static_cast<int32_t>(0x800469A9);

class RegistryClass {
public:
    int32_t classKey = 0;
    std::string sectionKey;
    std::string valueKey;
    int32_t valueType = 0;
    RegData defaultValue;

    const std::string& Machine() const { return machine_; }
    void SetMachine(const std::string& name);
    const RegData& LastValue() const { return lastValue_; }

    bool KeyExists() const;
    // The raising members: false with `error` filled.
    bool CreateKey(ControlError* error);
    bool DeleteKey(ControlError* error);
    bool DeleteValue(ControlError* error);

    // Never fails: a missing key or value gives the default. Sets valueType
    // to the type found.
    RegData GetValue();
    bool SetValue(const RegData& value, ControlError* error);

    // Names in listing order (the page sees them at indexes 1 to count).
    bool EnumerateValues(std::vector<std::string>* names);
    bool EnumerateSections(std::vector<std::string>* names);

    struct Association {
        std::string exePath, className, classDescription, association;
        std::string openMenuText = "&Open";
        bool supportPrint = false;
        std::string printMenuText = "&Print";
        bool supportNew = false;
        std::string newMenuText = "&New";
        bool supportInstall = false;
        std::string installMenuText;
        int32_t defaultIconIndex = -1;
    };
    bool CreateEXEAssociation(const Association& association, ControlError* error);
    // Triples of verb name, menu text and command.
    bool CreateAdditionalEXEAssociations(const std::string& className, const std::vector<std::string>& items,
                                         bool measurable, ControlError* error);

private:
    bool WriteBothClassRegistries(const std::string& key, const std::string& text, ControlError* error);
    std::string ClassKeyText() const { return std::to_string(classKey); }

    std::string machine_;
    RegData lastValue_;
};

}  // namespace plenvo
