#include "launcher/connection/windows_time_zone.h"

#include <cstdlib>

#include "launcher/connection/time_zones.h"
#include "platform/helpers/environment.h"

namespace {

// The Windows name of a zone known by name and/or file; "" when no row matches.
std::string MatchTable(const std::string& name, const std::string& zoneFile, const std::string& zoneinfoDir) {
    const auto& pairs = TimeZoneTable::Pairs();
    // Universal time has several names in the zone database but one in Windows.
    if (orvo::timezone::IsUniversalName(name)) return "UTC";
    if (!name.empty()) {
        for (const auto& [windowsName, ianaName] : pairs)
            if (name == ianaName) return windowsName;
    }
    if (zoneFile.empty()) return std::string();
    // Links of the database first: a copied file may equal several zones.
    for (bool byBytes : {false, true}) {
        for (const auto& [windowsName, ianaName] : pairs) {
            if (orvo::timezone::IsSameZone(zoneFile, ianaName, zoneinfoDir, byBytes)) return windowsName;
        }
    }
    return std::string();
}

}  // namespace

std::string WindowsTimeZoneNameFrom(const ZoneSources& sources) {
    const orvo::timezone::LocalZone zone = orvo::timezone::FindLocalZone(sources);
    if (!zone.rule.empty()) {
        const std::string windowsName = MatchTable(zone.rule, std::string(), zone.zoneinfoDir);
        return windowsName.empty() ? orvo::timezone::StandardAbbreviation(zone.rule) : windowsName;
    }
    const std::string windowsName = MatchTable(zone.name, zone.zoneFile, zone.zoneinfoDir);
    return windowsName.empty() ? zone.name : windowsName;
}

std::string WindowsTimeZoneName() {
    // Set, even to nothing, the setting wins: an empty name means "no zone".
    if (auto forced = orvo::env::GetVariable("ORVO_WINDOWS_TZ")) return *forced;
    return WindowsTimeZoneNameFrom(orvo::timezone::SystemSources());
}
