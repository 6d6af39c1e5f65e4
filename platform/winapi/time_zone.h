// The workstation's time zone as the system knows it: a zone of the zone
// database named by TZ or by /etc/localtime (a link into the database, a
// copy of one of its files, or /etc/timezone beside it), or a TZ rule that
// names no zone file.
#pragma once

#include <string>

namespace orvo::timezone {

struct ZoneSources {
    bool tzSet = false;          // TZ present in the environment
    std::string tz;              // its value
    std::string localtimePath;   // normally /etc/localtime
    std::string timezoneFile;    // normally /etc/timezone (the zone's name)
    std::string zoneinfoDir;     // TZDIR, else /usr/share/zoneinfo
};

// The sources of this process: TZ, TZDIR and the files under /etc.
ZoneSources SystemSources();

struct LocalZone {
    std::string name;         // the zone's database name when known ("Europe/Berlin"), "UTC" for universal time
    std::string zoneFile;     // the zone file in force, "" when none
    std::string rule;         // a TZ rule that names no zone file ("EST5EDT"), else ""
    std::string zoneinfoDir;  // where the zone database lives
};

LocalZone FindLocalZone(const ZoneSources& sources);

// True for every database name of universal time (UTC, Etc/UTC, Zulu, ...).
bool IsUniversalName(const std::string& name);

// True when the zone file is the database's zone `name`: the same file
// through links (Asia/Kolkata and Asia/Calcutta), or, with byBytes, a copy
// of its bytes (a common /etc/localtime).
bool IsSameZone(const std::string& zoneFile, const std::string& name, const std::string& zoneinfoDir,
                bool byBytes = true);

// True when the database has a zone of that name.
bool ZoneExists(const std::string& name, const std::string& zoneinfoDir);

// The standard-time abbreviation of a TZ rule, as the C runtime gives it
// ("EST" of "EST5EDT", "" when the rule has none).
std::string StandardAbbreviation(const std::string& rule);

}  // namespace orvo::timezone
