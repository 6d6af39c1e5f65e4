/*
 * Works out the local time zone and compares zone files with the zone database. SystemSources
 * collects TZ, TZDIR and the /etc paths into a ZoneSources. FindLocalZone turns those into a
 * LocalZone: TZ first, then the /etc/localtime link, then /etc/timezone. ZoneExists and IsSameZone
 * check names and files against the database folder.
 */
#include "platform/winapi/time_zone.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/helpers/files.h"

namespace fs = std::filesystem;

namespace orvo::timezone {

namespace {

constexpr const char* kZoneinfoMarker = "zoneinfo/";
constexpr const char* kDefaultZoneinfo = "/usr/share/zoneinfo";

std::string Canonical(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::canonical(path, ec);
    // Empty on any error, such as a missing file, so a failed lookup never equals a real path.
    return ec ? std::string() : p.string();
}

// The text after the last "zoneinfo/" of a path, or "".
std::string ZoneNameFromPath(const std::string& path) {
    auto pos = path.rfind(kZoneinfoMarker);
    // "/usr/share/zoneinfo/Europe/Berlin" gives "Europe/Berlin"; a path without the marker gives
    // "".
    return pos == std::string::npos ? std::string() : path.substr(pos + std::string(kZoneinfoMarker).size());
}

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    // A missing file gives "". Trailing carriage returns, spaces and tabs are cut, so a DOS-style
    // "Europe/Berlin\r" still names the zone.
    if (in) std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

}  // namespace

ZoneSources SystemSources() {
    ZoneSources sources;
    if (const char* tz = std::getenv("TZ")) {
        sources.tzSet = true;
        sources.tz = tz;
    }
    sources.localtimePath = "/etc/localtime";
    sources.timezoneFile = "/etc/timezone";
    if (const char* dir = std::getenv("TZDIR"); dir && *dir) sources.zoneinfoDir = dir;
    return sources;
}

LocalZone FindLocalZone(const ZoneSources& sources) {
    LocalZone zone;
    zone.zoneinfoDir = sources.zoneinfoDir.empty() ? kDefaultZoneinfo : sources.zoneinfoDir;
    if (sources.tzSet && !sources.tz.empty()) {
        // A leading ':' is dropped, so ":Europe/Berlin" and "Europe/Berlin" take the same path.
        const std::string tz = sources.tz[0] == ':' ? sources.tz.substr(1) : sources.tz;
        if (!tz.empty() && tz[0] == '/') {
            zone.zoneFile = tz;
            // The name stays empty when the absolute path lies under no zoneinfo folder.
            zone.name = ZoneNameFromPath(tz);
        } else if (ZoneExists(tz, zone.zoneinfoDir)) {
            zone.zoneFile = zone.zoneinfoDir + "/" + tz;
            zone.name = tz;
        } else {
            // Neither an absolute path nor a file in the database, so the value is kept as a rule
            // for StandardAbbreviation.
            zone.rule = tz;
        }
        return zone;
    }
    if (sources.tzSet) {
        zone.name = "UTC";  // an empty TZ is universal time
        return zone;
    }
    std::error_code ec;
    // A link into the database gives the name directly; a copied file leaves it empty, so
    // /etc/timezone is tried next.
    if (fs::is_symlink(sources.localtimePath, ec)) {
        zone.name = ZoneNameFromPath(fs::read_symlink(sources.localtimePath, ec).string());
    }
    if (zone.name.empty() && !sources.timezoneFile.empty()) zone.name = FirstLine(sources.timezoneFile);
    // The file is used even when no name was found, so a copied /etc/localtime still serves as the
    // zone file.
    if (fs::exists(sources.localtimePath, ec)) {
        zone.zoneFile = sources.localtimePath;
    } else if (zone.name.empty()) {
        zone.name = "UTC";  // no zone configured: the C library runs on universal time
    }
    return zone;
}

bool IsUniversalName(const std::string& name) {
    static const std::array<const char*, 8> names = {"UTC", "Etc/UTC", "UCT", "Etc/UCT", "Universal",
                                                     "Etc/Universal", "Zulu", "Etc/Zulu"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

bool IsSameZone(const std::string& zoneFile, const std::string& name, const std::string& zoneinfoDir, bool byBytes) {
    // ZoneExists refuses "..", leading '/' and empty names first, so the candidate path stays
    // inside zoneinfoDir.
    if (zoneFile.empty() || !ZoneExists(name, zoneinfoDir)) return false;
    const std::string canonical = Canonical(zoneFile);
    if (canonical.empty()) return false;
    const std::string candidate = zoneinfoDir + "/" + name;
    if (Canonical(candidate) == canonical) return true;
    // Only when the paths differ are the whole files compared; an empty or unreadable zone file
    // never matches.
    if (!byBytes) return false;
    std::string mine;
    std::string theirs;
    return files::ReadFile(zoneFile, &mine) && !mine.empty() && files::ReadFile(candidate, &theirs) && mine == theirs;
}

bool ZoneExists(const std::string& name, const std::string& zoneinfoDir) {
    // Rejects empty names, absolute paths and any ".." so the lookup cannot leave the database
    // folder.
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) return false;
    return files::IsRegularFile((zoneinfoDir.empty() ? std::string(kDefaultZoneinfo) : zoneinfoDir) + "/" + name);
}

std::string StandardAbbreviation(const std::string& rule) {
    std::string name;
    size_t i = 0;
    if (i < rule.size() && rule[i] == '<') {
        auto end = rule.find('>', i);
        // A quoted name such as "<+03>-3" gives "+03"; without a closing '>' the rule has no
        // abbreviation.
        if (end != std::string::npos) return rule.substr(1, end - 1);
        return std::string();
    }
    while (i < rule.size() && std::isalpha(static_cast<unsigned char>(rule[i]))) name += rule[i++];
    // The run of letters must be three or more: "EST5EDT" gives "EST", "AB5" gives "".
    return name.size() >= 3 ? name : std::string();
}

}  // namespace orvo::timezone
