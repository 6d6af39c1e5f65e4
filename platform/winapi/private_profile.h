// Private-profile (ini) files read and written the way Windows does it.
//
// Sections and keys compare without regard to letter case and with the
// blanks around them ignored; the first of duplicate sections or keys wins;
// values lose their surrounding blanks and one pair of matching quotes; lines
// starting with ";" are comments. Answers go into the caller's buffer and are
// cut to its size exactly as the system cuts them. A bare file name lives in
// the Windows folder ("C:\Windows\name", mapped); any other name goes through
// MapWindowsPath. Every write replaces the file atomically under a lock on
// its folder, keeps every line it does not touch, and never replaces a file
// it could not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvo::ini {

// The file a profile name stands for on this platform.
std::string ResolveProfilePath(const std::string& fileName);

// section == nullptr: every section name, each ended by a NUL, the list ended
// by a second NUL. key == nullptr: the section's key names likewise. Otherwise
// the key's value, or `defaultValue` (trailing blanks removed; nullptr is "").
// Returns the characters written without the final NUL: size - 1 when a value
// was cut, size - 2 when a list was cut (the list then still ends in two NULs).
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, uint32_t size, const std::string& fileName);

// The value read as a decimal number (leading sign allowed, digits up to the
// first other character; 0 when there are none); `defaultValue` when the key
// is missing or its value empty.
int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue,
                             const std::string& fileName);

// GetPrivateProfileString with a null section.
uint32_t GetPrivateProfileSectionNames(char* buffer, uint32_t size, const std::string& fileName);

// "key=value" lines of the section (value as written, blanks trimmed), each
// ended by a NUL, the list by a second NUL; cut like the lists above.
uint32_t GetPrivateProfileSection(const char* section, char* buffer, uint32_t size, const std::string& fileName);

// key == nullptr removes the (first) section with all its keys; value ==
// nullptr removes the key. Otherwise sets the key, adding the section at the
// end of the file or the key at the end of its section when missing. False
// when the file cannot be read or written, when section is null, or when a
// name or value holds a line break (or a key an "="): it would change other
// entries of the file.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& fileName);

// Convenience for callers that hold std::string: the value read into a buffer
// of `bufferSize` characters, so it is cut the same way.
std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, const std::string& fileName,
                              uint32_t bufferSize = 256);

// Splits a NUL-separated list as the functions above return it (`length` as
// they returned it); empty entries are kept.
std::vector<std::string> SplitNulList(const char* buffer, size_t length);

}  // namespace orvo::ini
