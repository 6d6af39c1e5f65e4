// File versions: what a version resource holds elsewhere. A program or
// shared object carries its four-part version in the ELF section
// ".orvo_version" (one ORVO_FILE_VERSION line in one of its sources), and
// ReadFileVersion finds it in any file without loading it.
#pragma once

#include <cstdint>
#include <string>

namespace orvo::com {

struct FileVersion {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t build = 0;
    uint16_t revision = 0;
};

// False when the file cannot be read, is not an ELF file, or carries no
// (well-formed) version section.
bool ReadFileVersion(const std::string& path, FileVersion* version);

// "2.2.8.0"
std::string FormatFileVersion(const FileVersion& version);

}  // namespace orvo::com

#define ORVO_FILE_VERSION_STRINGIZE(x) #x
#define ORVO_FILE_VERSION(major, minor, build, revision)                                                    \
    extern "C" __attribute__((used, section(".orvo_version"), visibility("hidden")))                      \
    const char orvo_file_version_resource[] = "ORVO-FILEVERSION " ORVO_FILE_VERSION_STRINGIZE(major) "."  \
        ORVO_FILE_VERSION_STRINGIZE(minor) "." ORVO_FILE_VERSION_STRINGIZE(build) "."                     \
            ORVO_FILE_VERSION_STRINGIZE(revision);
