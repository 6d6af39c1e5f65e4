// The workstation's time zone under its Windows name, as the launcher's C
// runtime would name the standard-time zone. Here the zone is the IANA zone
// of TZ (else /etc/localtime), looked up backwards in the time-zone table:
// the Windows name whose IANA zone is the same zone of the system's zone
// database. ORVO_WINDOWS_TZ, when set, is taken as the name.
#pragma once

#include <string>

#include "platform/winapi/time_zone.h"

// The name as the program sees it; "" when there is none.
std::string WindowsTimeZoneName();

using orvo::timezone::ZoneSources;

// The same from given sources. A zone the table does not know gives its
// IANA name (which the table then passes through); a TZ rule that names no
// zone file gives its standard-time abbreviation, as the C runtime does.
std::string WindowsTimeZoneNameFrom(const ZoneSources& sources);
