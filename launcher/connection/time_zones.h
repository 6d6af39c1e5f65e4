// The client applications want the workstation's zone as an IANA name, while
// the launcher knows it by its Windows name ("Central Standard Time").
// TimeZoneTable translates the one into the other; it is built into the
// program and made anew for each lookup.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

class TimeZoneTable {
public:
    TimeZoneTable();

    // The version entry, then every Windows name with its IANA name.
    void Fill();

    // Exact, case-sensitive match of the whole name; otherwise the name
    // itself (so an unknown or localised name passes through unchanged).
    std::string Lookup(const std::string& name) const;


    // The Windows/IANA pairs in the table's order, without the version entry.
    static const std::vector<std::pair<const char*, const char*>>& Pairs();

private:
    std::map<std::string, std::string> zones_;
};
