/*
 * Checks the translation between Windows zone names and IANA zone names in both directions, and
 * the locale string given to a client. TimeZoneTable maps Windows names to IANA names and passes
 * unknown names through unchanged. WindowsTimeZoneNameFrom goes the other way, reading a
 * ZoneSources record pointed at a private zone database. GetClientTimeZone and GetClientLocale
 * read the process environment, so those tests unset the variables they set.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "launcher/connection/client_executer.h"
#include "launcher/connection/time_zones.h"
#include "launcher/connection/windows_time_zone.h"
#include "support/test_env.h"

namespace {

// Every zone the table hands to a client must be one the client's system
// knows: a misspelt name would set the client to universal time unnoticed.
TEST(TimeZoneTable, EveryZoneNameIsInTheSystemZoneDatabase) {
    TimeZoneTable table;
    for (const auto& [windowsName, ianaName] : TimeZoneTable::Pairs()) {
        // This reads the host's zone database and needs /usr/share/zoneinfo. It also checks that
        // Lookup finds each listed pair by its own key.
        EXPECT_TRUE(orvo::timezone::ZoneExists(ianaName, "/usr/share/zoneinfo")) << windowsName << " -> " << ianaName;
        EXPECT_EQ(table.Lookup(windowsName), ianaName) << windowsName;
    }
}

TEST(TimeZoneTable, Lookups) {
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Central Standard Time", "America/Chicago"},
        {"W. Europe Standard Time", "Europe/Berlin"},
        {"VERSION", "08-29-2019"},
        {"", ""},
        // Exact match only: another case or a localised name passes through.
        {"central standard time", "central standard time"},
        {"Mitteleuropaeische Zeit", "Mitteleuropaeische Zeit"},
        // The fixed-offset zones reverse the sign.
        {"UTC-11", "Etc/GMT+11"},
        {"UTC+12", "Etc/GMT-12"},
        {"UTC", "Etc/GMT"},
        // Bracketed countries are keys of their own.
        {"Pacific Standard Time", "America/Los_Angeles"},
        {"Pacific Standard Time (Mexico)", "America/Tijuana"},
        // Older IANA names are kept.
        {"India Standard Time", "Asia/Calcutta"},
        {"Greenland Standard Time", "America/Godthab"},
        {"Line Islands Standard Time", "Pacific/Kiritimati"},
        {"Dateline Standard Time", "Etc/GMT+12"},
    };
    // Lookup is exact and case-sensitive, and a name with no entry, including the empty string,
    // comes back unchanged.
    TimeZoneTable table;
    for (const Case& c : cases) EXPECT_EQ(table.Lookup(c.name), c.expected) << c.name;
}

// A zone database of its own: files, a link and a copy.
class WindowsZoneName : public ::testing::Test {
protected:
    // Kolkata is a real file and Calcutta a relative link to it. copied-localtime has Berlin's
    // bytes but is not a link, while linked-localtime is an absolute link to America/Chicago.
    void SetUp() override {
        root = orvo::test::MakeTempFolder("zoneinfo");
        for (const char* folder : {"/America", "/Asia", "/Europe", "/Etc", "/Nowhere"})
            mkdir((root + folder).c_str(), 0755);
        orvo::test::WriteFile(root + "/America/Chicago", "TZif-chicago");
        orvo::test::WriteFile(root + "/Asia/Kolkata", "TZif-kolkata");
        ASSERT_EQ(symlink("Kolkata", (root + "/Asia/Calcutta").c_str()), 0);
        orvo::test::WriteFile(root + "/Europe/Berlin", "TZif-berlin");
        orvo::test::WriteFile(root + "/Nowhere/Land", "TZif-nowhere");
        orvo::test::WriteFile(root + "/Etc/UTC", "TZif-utc");
        orvo::test::WriteFile(root + "/copied-localtime", "TZif-berlin");
        ASSERT_EQ(symlink((root + "/America/Chicago").c_str(), (root + "/linked-localtime").c_str()), 0);
    }

    // Setting tzSet marks TZ as set even when it is empty, which the empty-TZ row expects to mean
    // "UTC".
    ZoneSources FromTz(const std::string& tz) {
        ZoneSources s;
        s.tzSet = true;
        s.tz = tz;
        s.zoneinfoDir = root;
        return s;
    }

    // With tzSet left false, the zone must come from localtimePath and, where one is given, the
    // name file.
    ZoneSources FromLocaltime(const std::string& localtime, const std::string& timezoneFile = "") {
        ZoneSources s;
        s.localtimePath = localtime;
        s.timezoneFile = timezoneFile;
        s.zoneinfoDir = root;
        return s;
    }

    std::string root;
};

TEST_F(WindowsZoneName, FromTheEnvironmentAndTheSystemFiles) {
    struct Case {
        const char* what;
        ZoneSources sources;
        const char* expected;
    };
    const std::string nameFile = root + "/timezone-name";
    // The trailing newline must be stripped before "Europe/Berlin" can be found.
    orvo::test::WriteFile(nameFile, "Europe/Berlin\n");
    Case cases[] = {
        {"TZ names a known zone", FromTz("America/Chicago"), "Central Standard Time"},
        {"leading colon", FromTz(":America/Chicago"), "Central Standard Time"},
        {"a link of the zone database", FromTz("Asia/Kolkata"), "India Standard Time"},
        {"an absolute zone file", FromTz(root + "/Europe/Berlin"), "W. Europe Standard Time"},
        {"universal time", FromTz("Etc/UTC"), "UTC"},
        {"empty TZ is universal time", FromTz(""), "UTC"},
        {"a zone the table lacks passes its IANA name", FromTz("Nowhere/Land"), "Nowhere/Land"},
        {"a rule without a zone file gives its abbreviation", FromTz("ABC3"), "ABC"},
        {"a path out of the zone folder is no zone", FromTz("../copied-localtime"), ""},
        {"localtime links into the database", FromLocaltime(root + "/linked-localtime"), "Central Standard Time"},
        {"a copied localtime with its name beside it", FromLocaltime(root + "/copied-localtime", nameFile),
         "W. Europe Standard Time"},
        {"a copied localtime alone matches by content", FromLocaltime(root + "/copied-localtime"),
         "W. Europe Standard Time"},
        {"no zone configured", FromLocaltime(root + "/missing"), "UTC"},
    };
    // "ABC3" has no zone file, so its abbreviation "ABC" is returned. "../copied-localtime" leaves
    // the zone folder and yields "" although the file exists. "Asia/Kolkata" still maps to "India
    // Standard Time", though the table names Asia/Calcutta.
    for (const Case& c : cases) EXPECT_EQ(WindowsTimeZoneNameFrom(c.sources), c.expected) << c.what;
}

TEST(ClientTimeZone, OverrideAndTranslation) {
    struct Case {
        const char* windowsName;
        const char* expected;
    } cases[] = {
        {"Central Standard Time", "America/Chicago"},
        {"Mitteleuropaeische Zeit", "Mitteleuropaeische Zeit"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // ORVO_WINDOWS_TZ replaces detection and goes through the table, so an unknown name and
        // the empty string come back unchanged.
        setenv("ORVO_WINDOWS_TZ", c.windowsName, 1);
        EXPECT_EQ(GetClientTimeZone(), c.expected) << c.windowsName;
    }
    unsetenv("ORVO_WINDOWS_TZ");
    // With the override unset, TZ is translated to a Windows name and back, so America/New_York
    // round-trips.
    setenv("TZ", "America/New_York", 1);
    EXPECT_EQ(GetClientTimeZone(), "America/New_York");  // through "Eastern Standard Time"
    unsetenv("TZ");
}

TEST(ClientLocale, FromTheEnvironment) {
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* expected;
    } cases[] = {
        {nullptr, "de_DE.UTF-8", "de-DE"},
        {"fr_CA.UTF-8@euro", "de_DE.UTF-8", "fr-CA"},
        {nullptr, "C.UTF-8", "en-US"},
        {nullptr, nullptr, "en-US"},
        {"", "en_GB", "en-GB"},
    };
    for (const Case& c : cases) {
        // LC_ALL wins over LANG, and the encoding and @modifier are dropped, giving "fr-CA". "C"
        // or no variables fall back to "en-US", and an empty LC_ALL defers to LANG.
        c.lcAll ? setenv("LC_ALL", c.lcAll, 1) : unsetenv("LC_ALL");
        c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
        EXPECT_EQ(GetClientLocale(), c.expected) << (c.lang ? c.lang : "-");
    }
    unsetenv("LC_ALL");
    unsetenv("LANG");
}

}  // namespace
