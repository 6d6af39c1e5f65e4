/*
 * Locates and reads legacy ini files to take a workstation's start-up mode. The machine-wide path
 * is built from the all-users folder, falling back to a drive root under the old profile layout.
 * Load reads the file as bytes, turns UTF-16 into UTF-8 with DecodeText, then scans its lines,
 * tracking whether the current section is this workstation's and taking FUNCTION there as an
 * integer. Only kind 3 reads a value; other kinds only report whether their file could be read.
 */
#include "launcher/app/legacy_ini_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "launcher/app/launch_token.h"
#include "platform/helpers/environment.h"
#include "platform/winapi/identity.h"
#include "platform/helpers/paths.h"
#include "platform/helpers/text.h"

namespace {

using orvo::text::Upper;

// Encodes by range: 0xE9 is below 0x800, so it gives the two bytes 0xC3 (0xC0 | 3) and 0xA9 (0x80
// | 0x29).
void AppendUtf8(std::string* out, unsigned long code) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Ini files saved as "Unicode" carry a UTF-16 byte-order mark; everything
// else is read as bytes (UTF-8 or the old code page: only ASCII keys and
// digits matter here).
std::string DecodeText(const std::string& bytes) {
    auto byte = [&bytes](std::string::size_type i) { return static_cast<unsigned char>(bytes[i]); };
    // A UTF-8 byte-order mark is dropped and the rest kept as it is.
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return bytes.substr(3);
    const bool little = bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
    const bool big = bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
    if (!little && !big) return bytes;
    std::string text;
    // Starts past the two-byte mark and stops before a lone trailing byte, which is dropped.
    for (std::string::size_type i = 2; i + 1 < bytes.size(); i += 2) {
        unsigned long unit = little ? (byte(i) | (byte(i + 1) << 8)) : ((byte(i) << 8) | byte(i + 1));
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600. An unpaired surrogate is encoded as it stands.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            unsigned long low = little ? (byte(i + 2) | (byte(i + 3) << 8)) : ((byte(i + 2) << 8) | byte(i + 3));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(&text, unit);
    }
    return text;
}

// Leading digits (after blanks and an optional sign, as atoi reads them);
// no digits give 0.
int LeadingInt(const std::string& text) {
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Out-of-range values clamp by sign: strtol's ERANGE, or a long wider than int, gives INT_MAX
    // or INT_MIN.
    if (errno == ERANGE || value > INT_MAX) return value < 0 ? INT_MIN : INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string ProgramDrive(const std::string& programPath) {
    // A drive-letter path gives the text before its first colon: "D:\apps\x.exe" gives "D".
    const std::string::size_type colon = programPath.find(':');
    if (colon != std::string::npos) return programPath.substr(0, colon);
    // A program kept under a mapped drive folder runs "from" that drive.
    const std::string drive = orvo::paths::DriveOfMappedPath(programPath);
    // "C" is used when the path has no colon and maps to no drive.
    return drive.empty() ? "C" : drive;
}

// Any earlier file of that name is removed first and the test file again afterwards, so the probe
// leaves nothing behind; it is true only when a new file could be created.
bool CanCreateTestFile(const std::string& path) {
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    close(fd);
    unlink(path.c_str());
    return true;
}

}  // namespace

std::string SystemIniPathFor(const std::string& allUsersFolder, const std::string& programPath) {
    std::string folder = allUsersFolder + "\\orvo";
    // An all-users folder in the old profile layout (matched ignoring case) moves the file to
    // C:\orvo if a file can be created there, else to the program's drive: program "E:\bin\x.exe"
    // gives "E:\orvo".
    if (Upper(folder).find("DOCUMENTS AND SETTINGS") != std::string::npos) {
        folder = "C:\\orvo";
        if (!CanCreateTestFile(orvo::paths::MapWindowsPath("C:\\orvo\\orvo_test.ini"))) {
            folder = ProgramDrive(programPath) + ":\\orvo";
        }
    }
    // The Windows-style path is mapped to a local one only once the folder is chosen.
    return orvo::paths::MapWindowsPath(folder + "\\kelvor_system.ini");
}

std::string GetSystemIniPath() {
    std::string allUsers = orvo::env::Value("ALLUSERSPROFILE");
    if (allUsers.empty()) allUsers = orvo::paths::ProgramDataFolder();
    return SystemIniPathFor(allUsers, orvo::paths::ExecutablePath());
}

std::string GetClientComputerName() {
    for (const char* name : {"CLIENTNAME", "COMPUTERNAME"}) {
        const std::string value = orvo::env::Value(name);
        if (!value.empty()) return value;
    }
    return orvo::identity::ComputerName();
}

std::string GetWorkstationSectionName() { return GetClientComputerName() + " Settings"; }

IniSettings::IniSettings(int kind) : kind_(kind) { loaded_ = Load(); }

std::string IniSettings::GetPath() const {
    if (kind_ == 3) return GetSystemIniPath();
    if (kind_ == 2) return GetDataFolder() + "kelvor.ini";
    return "./kelvor.ini";
}

bool IniSettings::Load() {
    const std::string path = GetPath();
    const std::string section = Upper(GetWorkstationSectionName());
    struct stat st {};
    // A missing or unreadable file leaves loaded_ false and startupMode_ at 0.
    if (stat(path.c_str(), &st) != 0) return false;
    std::string bytes;
    if (!orvo::paths::ReadFile(path, &bytes)) return false;

    const std::string text = DecodeText(bytes);
    bool inSection = false;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        // Any line starting with '[' names a section, with every bracket removed: "[PC1 Settings]"
        // becomes "PC1 Settings", compared ignoring case.
        if (!line.empty() && line.front() == '[') {
            std::string name;
            for (char c : line) {
                if (c != '[' && c != ']') name += c;
            }
            inSection = Upper(name) == section;
            continue;
        }
        // Lines without '=' are skipped. The key is uppercased but not trimmed, so "FUNCTION ="
        // does not match.
        const std::string::size_type equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (kind_ == 3 && inSection && Upper(line.substr(0, equals)) == "FUNCTION") {
            // A later FUNCTION in the section overrides an earlier one.
            startupMode_ = LeadingInt(line.substr(equals + 1));
        }
    }
    return true;
}
