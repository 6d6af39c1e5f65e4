/*
 * Implements cRegistry over the platform registry wrappers. The public fields classKey,
 * sectionKey, valueKey and valueType address a value, and each call first maps classKey to a Hive
 * through HiveOf. Raising members run their body inside Reported and report failure through Raise,
 * giving false with the error filled. GetValue writes back valueType, so a following SetValue
 * stores the type just read. The association helpers drive SetValue repeatedly by rewriting the
 * address fields, writing each entry under HKEY_CLASSES_ROOT and again under HKEY_LOCAL_MACHINE
 * SOFTWARE\Classes.
 */
#include "controls/formimage/logic/registry_class.h"

#include <algorithm>
#include <optional>

#include "platform/helpers/environment.h"
#include "platform/winapi/registry.h"

namespace plenvo {

const char kRegistrySource[] = "Plenvo.cRegistry";

namespace {

using orvo::reg::Hive;
using orvo::reg::ValueType;

// Any value but the four handles gives nullopt, which every caller treats as absence or failure.
// The unsigned cast lets negative page values match: -2147483647 is 0x80000001, CurrentUser.
std::optional<Hive> HiveOf(int32_t classKey) {
    switch (static_cast<uint32_t>(classKey)) {
        case kHkeyClassesRoot:
            return Hive::ClassesRoot;
        case kHkeyCurrentUser:
            return Hive::CurrentUser;
        case kHkeyLocalMachine:
            return Hive::LocalMachine;
        case kHkeyUsers:
            return Hive::Users;
        default:
            return std::nullopt;
    }
}

// Two "%" with at least one character between them.
bool LooksExpandable(const std::string& text) {
    // The second search starts two past the first, so "%%" is not expandable (first 0, nothing
    // from 2) while "%a%" is.
    size_t first = text.find('%');
    return first != std::string::npos && text.find('%', first + 2) != std::string::npos;
}

// Lowest byte first: 0x01020304 gives the bytes 04 03 02 01.
std::string LittleEndian(uint32_t number) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return bytes;
}

// Trims outer spaces and adds whichever quote is missing: " C:\a b.exe " becomes "C:\a b.exe" in
// quotes. An all-space path gets one quote, then a second one since size 1 is under 2, giving two
// quotes.
std::string Quoted(std::string path) {
    size_t begin = path.find_first_not_of(' ');
    size_t end = path.find_last_not_of(' ');
    path = begin == std::string::npos ? std::string() : path.substr(begin, end - begin + 1);
    if (path.empty() || path.front() != '"') path.insert(path.begin(), '"');
    if (path.size() < 2 || path.back() != '"') path.push_back('"');
    return path;
}

}  // namespace

// Names under three characters clear the machine; others gain two leading backslashes unless they
// already start with them, so "pc1" gets them prepended.
void RegistryClass::SetMachine(const std::string& name) {
    if (name.size() < 3) machine_.clear();
    else machine_ = name.rfind("\\\\", 0) == 0 ? name : "\\\\" + name;
}

bool RegistryClass::KeyExists() const {
    auto hive = HiveOf(classKey);
    return hive && orvo::reg::KeyExists(*hive, sectionKey);
}

bool RegistryClass::CreateKey(ControlError* error) {
    return Reported(error, [&] {
        auto hive = HiveOf(classKey);
        if (!hive || !orvo::reg::CreateKey(*hive, sectionKey)) {
            Raise(kErrControl, "Failed to create registry", kRegistrySource);
        }
    });
}

bool RegistryClass::DeleteKey(ControlError* error) {
    return Reported(error, [&] {
        auto hive = HiveOf(classKey);
        // Only a key without subkeys may go, as the system's delete demands.
        if (!hive || !orvo::reg::KeyExists(*hive, sectionKey) || !orvo::reg::ListSubkeys(*hive, sectionKey).empty() ||
            !orvo::reg::DeleteKey(*hive, sectionKey)) {
            Raise(kErrControl, "Failed to delete registry", kRegistrySource);
        }
    });
}

bool RegistryClass::DeleteValue(ControlError* error) {
    return Reported(error, [&] {
        auto hive = HiveOf(classKey);
        // The key must exist before the value is deleted; the message names it by the numeric
        // classKey.
        if (!hive || !orvo::reg::KeyExists(*hive, sectionKey)) {
            Raise(kErrControl,
                  "Failed to open key '" + ClassKeyText() + "',Section: '" + sectionKey + "' for delete access",
                  kRegistrySource);
        }
        if (!orvo::reg::DeleteValue(*hive, sectionKey, valueKey)) {
            Raise(kErrControl,
                  "Failed to delete registry Key: '" + ClassKeyText() + "',Section: '" + sectionKey + "',Key: '" +
                      valueKey,
                  kRegistrySource);
        }
    });
}

RegData RegistryClass::GetValue() {
    if (!machine_.empty()) return defaultValue;  // no other computer is reachable here
    auto hive = HiveOf(classKey);
    if (!hive) return defaultValue;
    auto found = orvo::reg::GetValue(*hive, sectionKey, valueKey);
    if (!found) return defaultValue;
    // valueType changes only when a value is found; on the default paths it keeps what the caller
    // set.
    valueType = static_cast<int32_t>(found->type);
    const std::string bytes = found->Bytes();
    switch (found->type) {
        case ValueType::String:
        case ValueType::MultiString:
            // The final byte is dropped as the terminator; for a multi-string the inner NUL
            // separators stay in the text.
            return bytes.empty() ? std::string() : bytes.substr(0, bytes.size() - 1);
        case ValueType::ExpandString:
            return orvo::env::ExpandEnvironmentStrings(found->data);
        case ValueType::DWord:
        case ValueType::DWordBigEndian:
            // Both DWORD kinds come back through AsDWord as signed, so 0xFFFFFFFF reads as -1.
            return static_cast<int32_t>(found->AsDWord());
        default: {
            // Other types return their bytes with one 0 appended: a 3-byte binary value gives 4
            // bytes.
            Bytes out(bytes.begin(), bytes.end());
            out.push_back(0);
            return out;
        }
    }
}

bool RegistryClass::SetValue(const RegData& value, ControlError* error) {
    return Reported(error, [&] {
        // Another computer is never reachable: the write ends here, writing
        // nothing and raising nothing.
        if (!machine_.empty()) return;
        auto hive = HiveOf(classKey);
        if (!hive || !orvo::reg::CreateKey(*hive, sectionKey)) {
            Raise(kErrControl,
                  "Failed to set registry Value Key: '" + ClassKeyText() + "',Section: '" + sectionKey + "',Key:",
                  kRegistrySource);
        }
        // Starts true, so a DWORD request given a value that is not a whole number writes nothing
        // and still counts as written.
        bool written = true;
        // The stored type follows valueType, not the value's alternative: the number 5 with kRegSz
        // is stored as the text "5".
        switch (valueType) {
            case kRegSz:
            case kRegExpandSz: {
                std::string text = RegDataText(value);
                // Text after an embedded NUL is dropped: a byte array "ab\0c" stores "ab".
                text = text.substr(0, text.find('\0'));
                orvo::reg::Value stored;
                // Chosen by content for both requested kinds: "%PATH%" becomes an expandable
                // string, "50%" a plain one.
                stored.type = LooksExpandable(text) ? ValueType::ExpandString : ValueType::String;
                stored.data = text;
                written = orvo::reg::SetValue(*hive, sectionKey, valueKey, stored);
                break;
            }
            case kRegBinary: {
                const Bytes* bytes = std::get_if<Bytes>(&value);
                if (!bytes) Raise(kErrControl, {}, kRegistrySource);
                orvo::reg::Value stored;
                stored.type = ValueType::Binary;
                stored.data.assign(bytes->begin(), bytes->end());
                written = orvo::reg::SetValue(*hive, sectionKey, valueKey, stored);
                break;
            }
            case kRegDword:
            case kRegDwordBigEndian: {
                std::optional<int32_t> number;
                // Only int16 and int32 count; a double or text leaves number empty.
                if (auto* i2 = std::get_if<int16_t>(&value)) number = *i2;
                if (auto* i4 = std::get_if<int32_t>(&value)) number = *i4;
                if (number) {
                    orvo::reg::Value stored;
                    // A big-endian request is still stored as an ordinary little-endian DWORD.
                    stored.type = ValueType::DWord;
                    stored.data = LittleEndian(static_cast<uint32_t>(*number));
                    written = orvo::reg::SetValue(*hive, sectionKey, valueKey, stored);
                }
                break;
            }
            // kRegNone, kRegMultiSz and the other types are never written and raise
            // kRegistryWriteError.
            default:
                written = false;
                break;
        }
        if (!written) {
            Raise(kRegistryWriteError, "Failed to set registry value Key: '" + ClassKeyText() + "',Section:",
                  kRegistrySource);
        }
        lastValue_ = value;
    });
}

// Always true; an unknown hive or missing key gives an empty list.
bool RegistryClass::EnumerateValues(std::vector<std::string>* names) {
    names->clear();
    auto hive = HiveOf(classKey);
    if (hive && orvo::reg::KeyExists(*hive, sectionKey)) *names = orvo::reg::ListValues(*hive, sectionKey);
    return true;
}

bool RegistryClass::EnumerateSections(std::vector<std::string>* names) {
    names->clear();
    auto hive = HiveOf(classKey);
    if (hive && orvo::reg::KeyExists(*hive, sectionKey)) {
        for (std::string name : orvo::reg::ListSubkeys(*hive, sectionKey)) {
            // Each name is cut at an embedded NUL and at 255 characters.
            name = name.substr(0, std::min<size_t>(name.find('\0'), 255));
            names->push_back(name);
        }
    }
    return true;
}

// Writes text as the default value (empty valueKey) of key under HKCR, then of
// SOFTWARE\Classes\key under HKLM, the second only when the first succeeded. Only sectionKey is
// restored: valueKey, valueType and classKey stay changed, even on failure.
bool RegistryClass::WriteBothClassRegistries(const std::string& key, const std::string& text, ControlError* error) {
    const std::string keptSection = sectionKey;
    valueKey.clear();
    valueType = kRegSz;
    classKey = static_cast<int32_t>(kHkeyClassesRoot);
    sectionKey = key;
    bool ok = SetValue(text, error);
    if (ok) {
        classKey = static_cast<int32_t>(kHkeyLocalMachine);
        sectionKey = "SOFTWARE\\Classes\\" + key;
        ok = SetValue(text, error);
    }
    sectionKey = keptSection;
    return ok;
}

bool RegistryClass::CreateEXEAssociation(const Association& a, ControlError* error) {
    const std::string exe = Quoted(a.exePath);
    const std::string arg = "\"%1\"";
    struct Entry {
        bool wanted;
        std::string key;
        std::string text;
    };
    const std::string shell = a.className + "\\shell\\";
    // Class and open entries are always written; the rest follow their flags. With exePath
    // C:\p.exe, association "xyz" and class "X.Doc", ".xyz" gets "X.Doc" and
    // X.Doc\shell\open\command gets the quoted exe followed by a quoted %1.
    const Entry entries[] = {
        {true, "." + a.association, a.className},
        {true, a.className, a.classDescription},
        {true, shell + "open", a.openMenuText.empty() ? "&Open" : a.openMenuText},
        {true, shell + "open\\command", exe + " " + arg},
        {a.supportPrint, shell + "print", a.printMenuText.empty() ? "&Print" : a.printMenuText},
        {a.supportPrint, shell + "print\\command", exe + " /p " + arg},
        {a.supportInstall, shell + "add", a.installMenuText.empty() ? "&Install " + a.association : a.installMenuText},
        {a.supportInstall, shell + "add\\command", exe + " /a " + arg},
        {a.supportNew, shell + "new", a.newMenuText.empty() ? "&New" : a.newMenuText},
        {a.supportNew, shell + "new\\command", exe + " /n " + arg},
        {a.defaultIconIndex > -1, a.className + "\\DefaultIcon", exe + "," + std::to_string(a.defaultIconIndex)},
    };
    for (const Entry& entry : entries) {
        // Stops at the first failed write, leaving the earlier entries written.
        if (entry.wanted && !WriteBothClassRegistries(entry.key, entry.text, error)) return false;
    }
    return true;
}

bool RegistryClass::CreateAdditionalEXEAssociations(const std::string& className,
                                                    const std::vector<std::string>& items, bool measurable,
                                                    ControlError* error) {
    const bool listed = Reported(error, [&] {
        // Items must come in triples, so 7 items are refused; measurable false refuses any list.
        if (!measurable || items.size() % 3 != 0) {
            Raise(kErrControl,
                  "Invalid parameter list passed to CreateAdditionalEXEAssociations    expected Name/Text/Command",
                  kRegistrySource);
        }
        // classKey and sectionKey are overwritten here and not restored.
        classKey = static_cast<int32_t>(kHkeyClassesRoot);
        sectionKey = className;
        // The class must already exist under HKCR, as CreateEXEAssociation leaves it.
        if (!KeyExists()) {
            Raise(kErrControl, "Error - attempt to create additional associations before class defined.",
                  kRegistrySource);
        }
    });
    if (!listed) return false;
    for (size_t i = 0; i < items.size(); i += 3) {
        const std::string verb = className + "\\shell\\" + items[i];
        // In each triple, item i names the verb, i+1 is its menu text and i+2 its command line,
        // both written under HKCR and HKLM.
        if (!WriteBothClassRegistries(verb, items[i + 1], error)) return false;
        if (!WriteBothClassRegistries(verb + "\\command", items[i + 2], error)) return false;
    }
    return true;
}

}  // namespace plenvo
