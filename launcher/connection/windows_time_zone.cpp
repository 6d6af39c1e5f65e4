#include "launcher/connection/windows_time_zone.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "launcher/connection/time_zones.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kZoneinfoMarker = "zoneinfo/";

std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return out.str();
}

std::string Canonical(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::canonical(path, ec);
    return ec ? std::string() : p.string();
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The text after the last "zoneinfo/" of a path, or "".
std::string ZoneNameFromPath(const std::string& path) {
    auto pos = path.rfind(kZoneinfoMarker);
    return pos == std::string::npos ? std::string() : path.substr(pos + std::string(kZoneinfoMarker).size());
}

// Universal time has several names in the zone database but one in Windows.
bool IsUniversalName(const std::string& name) {
    static const std::array<const char*, 8> names = {"UTC", "Etc/UTC", "UCT", "Etc/UCT", "Universal",
                                                     "Etc/Universal", "Zulu", "Etc/Zulu"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (in) std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

// The Windows name of a zone known by name and/or file; "" when no row matches.
std::string MatchTable(const std::string& name, const std::string& zoneFile, const std::string& zoneinfoDir) {
    const auto& pairs = TimeZoneTable::Pairs();
    if (IsUniversalName(name)) return "UTC";
    if (!name.empty()) {
        for (const auto& [windowsName, ianaName] : pairs)
            if (name == ianaName) return windowsName;
    }
    if (zoneFile.empty()) return std::string();
    // A link of the zone database (Asia/Kolkata and Asia/Calcutta) is the same zone.
    std::string canonical = Canonical(zoneFile);
    if (canonical.empty()) return std::string();
    for (const auto& [windowsName, ianaName] : pairs) {
        if (Canonical(zoneinfoDir + "/" + ianaName) == canonical) return windowsName;
    }
    // A copied zone file (a common /etc/localtime) is the zone with the same rules.
    auto bytes = ReadWhole(zoneFile);
    if (!bytes || bytes->empty()) return std::string();
    for (const auto& [windowsName, ianaName] : pairs) {
        auto other = ReadWhole(zoneinfoDir + "/" + ianaName);
        if (other && *other == *bytes) return windowsName;
    }
    return std::string();
}

// The standard-time abbreviation of a TZ rule, as the C runtime gives it.
std::string StandardAbbreviation(const std::string& rule) {
    std::string name;
    size_t i = 0;
    if (i < rule.size() && rule[i] == '<') {
        auto end = rule.find('>', i);
        if (end != std::string::npos) return rule.substr(1, end - 1);
        return std::string();
    }
    while (i < rule.size() && std::isalpha(static_cast<unsigned char>(rule[i]))) name += rule[i++];
    return name.size() >= 3 ? name : std::string();
}

}  // namespace

std::string WindowsTimeZoneNameFrom(const ZoneSources& sources) {
    std::string zoneinfoDir = sources.zoneinfoDir.empty() ? "/usr/share/zoneinfo" : sources.zoneinfoDir;
    std::string name;
    std::string zoneFile;

    if (sources.tzSet && !sources.tz.empty()) {
        std::string tz = sources.tz[0] == ':' ? sources.tz.substr(1) : sources.tz;
        if (!tz.empty() && tz[0] == '/') {
            zoneFile = tz;
            name = ZoneNameFromPath(tz);
        } else if (!tz.empty() && tz.find("..") == std::string::npos && IsRegularFile(zoneinfoDir + "/" + tz)) {
            zoneFile = zoneinfoDir + "/" + tz;
            name = tz;
        } else {
            std::string abbreviation = StandardAbbreviation(tz);
            std::string windowsName = MatchTable(tz, std::string(), zoneinfoDir);
            return windowsName.empty() ? abbreviation : windowsName;
        }
    } else if (sources.tzSet) {
        name = "UTC";  // an empty TZ is universal time
    } else {
        std::error_code ec;
        if (fs::is_symlink(sources.localtimePath, ec)) {
            name = ZoneNameFromPath(fs::read_symlink(sources.localtimePath, ec).string());
        }
        if (name.empty() && !sources.timezoneFile.empty()) name = FirstLine(sources.timezoneFile);
        if (fs::exists(sources.localtimePath, ec)) {
            zoneFile = sources.localtimePath;
        } else if (name.empty()) {
            name = "UTC";  // no zone configured: the C library runs on universal time
        }
    }

    std::string windowsName = MatchTable(name, zoneFile, zoneinfoDir);
    if (!windowsName.empty()) return windowsName;
    return name;
}

std::string WindowsTimeZoneName() {
    if (const char* forced = std::getenv("ORVO_WINDOWS_TZ")) return forced;
    ZoneSources sources;
    if (const char* tz = std::getenv("TZ")) {
        sources.tzSet = true;
        sources.tz = tz;
    }
    sources.localtimePath = "/etc/localtime";
    sources.timezoneFile = "/etc/timezone";
    if (const char* dir = std::getenv("TZDIR"); dir && *dir) sources.zoneinfoDir = dir;
    return WindowsTimeZoneNameFrom(sources);
}
