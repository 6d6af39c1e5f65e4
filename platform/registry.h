// A file-backed stand-in for the system registry.
//
// Hives map to folders under $ORVO_ROOT/registry/ (HKCR is HKLM\Software\Classes).
// Key paths and value names compare without regard to letter case; the case
// a key was created with is kept for listing. Every write is atomic (temp file
// + rename under a lock), so a crash never leaves a half-written key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvo::reg {

enum class Hive { CurrentUser, LocalMachine, ClassesRoot };

enum class ValueType : uint32_t { String = 1, Binary = 3, DWord = 4 };

struct Value {
    ValueType type = ValueType::String;
    std::string data;  // REG_SZ text (no NUL), raw bytes, or 4 bytes little endian

    std::string AsString() const { return data; }
    uint32_t AsDWord() const;
};

// Parses "HKCU", "HKEY_CURRENT_USER", "HKLM", "HKEY_LOCAL_MACHINE", "HKCR",
// "HKEY_CLASSES_ROOT" (any letter case).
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

// Test switch: when ORVO_REG_FAIL_WRITES=1 every write fails (returns false).

}  // namespace orvo::reg
