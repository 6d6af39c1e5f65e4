// A file-backed stand-in for the system registry.
//
// Hives map to folders under $ORVO_ROOT/registry/ (HKCR is HKLM\Software\Classes;
// HKU is a hive of its own).
// Key paths and value names compare without regard to letter case; the case
// a key was created with is kept for listing. Every write is atomic (temp file
// + rename under a lock), so a crash never leaves a half-written key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvo::reg {

enum class Hive { CurrentUser, LocalMachine, ClassesRoot, Users };

// The numbers are the system's; any other number is kept as it was written.
enum class ValueType : uint32_t {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    DWord = 4,
    DWordBigEndian = 5,
    Link = 6,
    MultiString = 7,
    ResourceList = 8,
    FullResourceDescriptor = 9,
    ResourceRequirementsList = 10,
    QWord = 11,
};

struct Value {
    ValueType type = ValueType::String;
    // String and ExpandString: the text without its NUL. Every other type:
    // the value's bytes as the system keeps them (MultiString "a\0b\0\0",
    // DWord 4 bytes little endian, DWordBigEndian 4 bytes big endian, QWord
    // 8 bytes little endian).
    std::string data;

    uint32_t AsDWord() const;  // DWordBigEndian read in its own order
    uint64_t AsQWord() const;
    std::vector<std::string> AsMultiString() const;
    // The bytes and size the system reports for the value (text types with
    // their terminating NUL).
    std::string Bytes() const;

    static Value MultiString(const std::vector<std::string>& strings);
    static Value QWord(uint64_t number);
    static Value DWord(uint32_t number);
    static Value FromBytes(ValueType type, const std::string& bytes);  // inverse of Bytes()
};

struct ValueInfo {
    std::string name;
    ValueType type = ValueType::String;
};

// "REG_SZ", "REG_MULTI_SZ", ... ("REG_0x0000000C" for numbers without a name),
// and back (any letter case, the "REG_" optional).
std::string TypeName(ValueType type);
std::optional<ValueType> ParseTypeName(const std::string& text);

// Parses "HKCU", "HKEY_CURRENT_USER", "HKLM", "HKEY_LOCAL_MACHINE", "HKCR",
// "HKEY_CLASSES_ROOT", "HKU", "HKEY_USERS" (any letter case).
std::optional<Hive> ParseHive(const std::string& text);

// Key paths use "\" or "/" as separators; leading and trailing separators and
// empty components are ignored.
bool KeyExists(Hive hive, const std::string& key);
bool CreateKey(Hive hive, const std::string& key);                 // with missing parents
bool DeleteKey(Hive hive, const std::string& key);                 // with all subkeys; false when missing
bool DeleteValue(Hive hive, const std::string& key, const std::string& name);

std::optional<Value> GetValue(Hive hive, const std::string& key, const std::string& name);
std::optional<std::string> GetString(Hive hive, const std::string& key, const std::string& name);
std::optional<uint32_t> GetDWord(Hive hive, const std::string& key, const std::string& name);

// Creating the key when it is missing. An empty name is the key's default value.
bool SetValue(Hive hive, const std::string& key, const std::string& name, const Value& value);
bool SetString(Hive hive, const std::string& key, const std::string& name, const std::string& text);
bool SetDWord(Hive hive, const std::string& key, const std::string& name, uint32_t value);

std::vector<std::string> ListSubkeys(Hive hive, const std::string& key);
std::vector<std::string> ListValues(Hive hive, const std::string& key);
std::vector<ValueInfo> ListValuesWithTypes(Hive hive, const std::string& key);

// The value's text: String as stored, ExpandString with %VAR% expanded.
std::optional<std::string> GetExpandedString(Hive hive, const std::string& key, const std::string& name);

// Test switch: when ORVO_REG_FAIL_WRITES=1 every write fails (returns false).

}  // namespace orvo::reg
