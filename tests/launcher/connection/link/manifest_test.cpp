/*
 * Tests for Manifest, which parses manifest XML into indexed entries and works out the destination
 * paths and their on-disk digests for each entry. A destination comes from the entry's name and
 * dest, from registry folders listed in regdest, or from registered class servers for a uid; the
 * program path set before Parse adds one more path for the self entry. Each test starts from a
 * reset environment and a fresh temporary folder as the manifest's base. Saving writes the raw
 * text to a file in that base.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/connection/manifest.h"
#include "launcher/connection/md5.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

namespace {

using orvo::reg::Hive;
using Paths = std::vector<std::string>;

// Puts `files` inside the root, cache_version and files elements that Parse reads; with the
// default, GetCacheVersion reports "7".
std::string Wrap(const std::string& files, const std::string& version = "7") {
    return "<?xml version=\"1.0\"?><orvo_manifest><cache_version>" + version + "</cache_version><files>" + files +
           "</files></orvo_manifest>";
}

class ManifestTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        dir_ = orvo::test::MakeTempFolder("bin") + "/x";
    }

    // Destinations of the only entry of `files`.
    Paths Destinations(const std::string& files) {
        Manifest manifest(dir_);
        manifest.SetProgramPath("/opt/orvo/kelvor");
        // The program path must be set before Parse, since the self entry's extra destination is
        // fixed while parsing.
        EXPECT_TRUE(manifest.Parse(Wrap(files)));
        EXPECT_EQ(manifest.GetCount(), 1u);
        // EXPECT does not stop the test, so a failed parse returns an empty list here instead of
        // reading GetEntry(0) from an empty manifest.
        return manifest.GetCount() ? manifest.GetEntry(0)->destinations : Paths{};
    }

    std::string dir_;
};

TEST_F(ManifestTest, ParseResultsAndEntryFields) {
    const struct {
        const char* name;
        std::string text;
        bool ok;
        size_t count;
        const char* version;
    } cases[] = {
        {"two entries", Wrap("<file name='a'/><file name='b'/>"), true, 2, "7"},
        {"any element name is an entry", Wrap("<thing name='a'/><other/>"), true, 2, "7"},
        {"no cache version", "<orvo_manifest><files><f name='a'/></files></orvo_manifest>", true, 1, ""},
        {"other root", "<manifest><files><f name='a'/></files></manifest>", true, 0, ""},
        {"no files element", "<orvo_manifest><cache_version>3</cache_version></orvo_manifest>", true, 0, "3"},
        {"only the first files element",
         "<orvo_manifest><files><f name='a'/></files><files><f name='b'/><f name='c'/></files></orvo_manifest>", true,
         1, ""},
        {"malformed", "<orvo_manifest><files>", false, 0, ""},
        {"empty text", "", false, 0, ""},
    };
    // Each case uses a new Manifest, so counts and versions never carry over from an earlier case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Manifest manifest(dir_);
        EXPECT_EQ(manifest.Parse(c.text), c.ok);
        EXPECT_EQ(manifest.GetCount(), c.count);
        EXPECT_EQ(manifest.GetCacheVersion(), c.version);
    }

    // The first entry fills every attribute; the second checks that remove='' reads as false while
    // remove='yes' reads as true.
    Manifest manifest(dir_);
    ASSERT_TRUE(manifest.Parse(Wrap(
        "<file name='lib/a.7z' hash='ab' internal_hash='cd' dest='d' regdest='' uid='' run='true' remove='yes'/>"
        "<file name='b' remove=''/>")));
    const ManifestEntry* a = manifest.GetEntry(0);
    EXPECT_EQ(a->name, "lib/a.7z");
    EXPECT_EQ(a->hash, "ab");
    EXPECT_EQ(a->internalHash, "cd");
    EXPECT_EQ(a->dest, "d");
    EXPECT_EQ(a->run, "true");
    EXPECT_TRUE(a->remove);
    EXPECT_FALSE(manifest.GetEntry(1)->remove) << "an empty remove counts as not given";
    // An index past the last entry gives nullptr, not an error.
    EXPECT_EQ(manifest.GetEntry(2), nullptr);
}

TEST_F(ManifestTest, AFailedParseKeepsThePreviousEntries) {
    Manifest manifest(dir_);
    ASSERT_TRUE(manifest.Parse(Wrap("<f name='a'/>")));
    // The unclosed root fails to parse, and the entries and cache version from the earlier
    // successful Parse must stay as they were.
    EXPECT_FALSE(manifest.Parse("<orvo_manifest>"));
    EXPECT_EQ(manifest.GetCount(), 1u);
    EXPECT_EQ(manifest.GetCacheVersion(), "7");
}

// Only the last part of the name is kept, after either slash; dest is joined to the base unless it
// is absolute, and "." parts are dropped. For example, 'a/./b/foo.dll' with dest './x/./y' gives
// base + "/x/y/foo.dll".
TEST_F(ManifestTest, FileDestinationsFollowDest) {
    const struct {
        const char* entry;
        Paths expected;
    } cases[] = {
        {"<f name='lib/foo.dll'/>", {dir_ + "/foo.dll"}},
        {"<f name='lib\\foo.dll'/>", {dir_ + "/foo.dll"}},
        {"<f name='lib/foo.dll' dest='./sub'/>", {dir_ + "/sub/foo.dll"}},
        {"<f name='lib/foo.dll' dest='sub\\deeper'/>", {dir_ + "/sub/deeper/foo.dll"}},
        {"<f name='lib/foo.dll' dest='/opt'/>", {"/opt/foo.dll"}},
        {"<f name='a/./b/foo.dll' dest='./x/./y'/>", {dir_ + "/x/y/foo.dll"}},
        {"<f name='lib/..'/>", {}},  // no file name that stays in its folder
        {"<f name='lib/'/>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(Destinations(c.entry), c.expected);
    }
}

// Each regdest key names a registry value whose data is a folder; foo.dll is placed in each folder
// found, in list order, and dest is not used.
TEST_F(ManifestTest, RegistryFolderDestinations) {
    const std::string cu = orvo::test::MakeTempFolder("cu");
    const std::string lm = orvo::test::MakeTempFolder("lm");
    orvo::reg::SetString(Hive::CurrentUser, "Software\\Orvo\\Dirs", "One", cu);
    orvo::reg::SetString(Hive::LocalMachine, "Software\\Orvo\\Dirs", "Two", lm);
    orvo::reg::SetString(Hive::CurrentUser, "Software\\Orvo\\Dirs", "Empty", "");
    // The same value name under both hives: HKCU's empty string must give way to HKLM's folder.
    orvo::reg::SetString(Hive::LocalMachine, "Software\\Orvo\\Dirs", "Empty", lm);

    const struct {
        const char* regdest;
        Paths expected;
    } cases[] = {
        {"Software\\Orvo\\Dirs\\One;Software\\Orvo\\Dirs\\Two", {cu + "/foo.dll", lm + "/foo.dll"}},
        {"Software/Orvo/Dirs/One;;Software/Orvo/Dirs/Two", {cu + "/foo.dll"}},
        {"Software\\Orvo\\Dirs\\Empty", {lm + "/foo.dll"}},  // empty under HKCU: HKLM's
        {"Software\\Orvo\\Dirs\\Nowhere", {"/foo.dll"}},
        {"Software\\Orvo\\Dirs\\One;Software\\Orvo\\Dirs\\One", {cu + "/foo.dll"}},
    };
    // With "Nowhere" unset, the folder counts as empty and the path is "/foo.dll"; a key listed
    // twice gives its path once; the list with an empty segment yields only the first folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.regdest);
        EXPECT_EQ(Destinations(std::string("<f name='lib/foo.dll' dest='ignored' regdest='") + c.regdest + "'/>"),
                  c.expected);
    }
}

// For a uid, the default values of InprocServer32 and LocalServer32 under CLSID and under
// Wow6432Node\CLSID become the destinations, in that order.
TEST_F(ManifestTest, RegisteredClassServers) {
    const std::string uid = "0A1B2C3D-0000-1111-2222-333344445555";
    orvo::reg::SetString(Hive::ClassesRoot, "CLSID\\{" + uid + "}\\InprocServer32", "", "/srv/in.dll");
    orvo::reg::SetString(Hive::ClassesRoot, "CLSID\\{" + uid + "}\\LocalServer32", "", "/srv/local.exe");
    orvo::reg::SetString(Hive::ClassesRoot, "Wow6432Node\\CLSID\\{" + uid + "}\\InprocServer32", "", "/srv/in.dll");
    orvo::reg::SetString(Hive::ClassesRoot, "Wow6432Node\\CLSID\\{" + uid + "}\\LocalServer32", "",
                         "/SRV/in.dll");
    // The second "/srv/in.dll" is dropped as a repeat, but "/SRV/in.dll" stays because the match
    // keeps letter case.
    EXPECT_EQ(Destinations("<f name='x.dll' uid='" + uid + "'/>"),
              (Paths{"/srv/in.dll", "/srv/local.exe", "/SRV/in.dll"}))
        << "one path once; letter case makes another";
    // An unregistered uid gives no destinations at all.
    EXPECT_EQ(Destinations("<f name='x.dll' uid='FFFFFFFF-0000-0000-0000-000000000000'/>"), Paths{});
}

TEST_F(ManifestTest, SelfEntryIsExactlyKelvorExe) {
    Manifest manifest(dir_);
    manifest.SetProgramPath("/opt/orvo/kelvor");
    // Only 'bin/kelvor.exe' in exactly this case counts as the self entry; it gets the program
    // path first, then its usual destination.
    ASSERT_TRUE(manifest.Parse(Wrap("<f name='bin/Kelvor.exe'/><f name='bin/kelvor.exe'/><f name='kelvor.exe'/>")));
    ASSERT_EQ(manifest.FindSelfEntry(), manifest.GetEntry(1));
    EXPECT_EQ(manifest.GetEntry(1)->destinations, (Paths{"/opt/orvo/kelvor", dir_ + "/kelvor.exe"}));
    EXPECT_EQ(manifest.GetEntry(0)->destinations, (Paths{dir_ + "/Kelvor.exe"}));
    EXPECT_EQ(manifest.GetEntry(2)->destinations, (Paths{dir_ + "/kelvor.exe"}));

    Manifest none(dir_);
    // With a backslash in the name and no program path set, no self entry is found.
    ASSERT_TRUE(none.Parse(Wrap("<f name='bin\\kelvor.exe'/>")));
    EXPECT_EQ(none.FindSelfEntry(), nullptr);
}

// destinationHashes lines up with destinations: the uppercase MD5 of each file, here of "abc", or
// "" for a file that does not exist.
TEST_F(ManifestTest, DestinationHashesAreTheFilesDigests) {
    orvo::paths::MakeFolders(dir_ + "/sub");
    orvo::test::WriteFile(dir_ + "/sub/here.txt", "abc");
    Manifest manifest(dir_);
    ASSERT_TRUE(manifest.Parse(Wrap("<f name='here.txt' dest='sub'/><f name='gone.txt'/>")));
    EXPECT_EQ(manifest.GetEntry(0)->destinationHashes, (Paths{"900150983CD24FB0D6963F7D28E17F72"}));
    EXPECT_EQ(manifest.GetEntry(1)->destinationHashes, (Paths{""}));
}

// Save writes the text byte for byte, with control characters and trailing text, to orvo.manifest,
// and makes the folder first.
TEST_F(ManifestTest, SaveWritesTheTextUnchangedAndMakesTheFolder) {
    Manifest manifest(dir_ + "/new");
    const std::string text = Wrap("<f name='a'/>") + "\n  trailing text \x01";
    ASSERT_TRUE(manifest.Save(text));
    EXPECT_EQ(orvo::test::ReadFile(dir_ + "/new/orvo.manifest"), text);
    // A second Save replaces the file's content rather than appending to it.
    ASSERT_TRUE(manifest.Save("second"));
    EXPECT_EQ(orvo::test::ReadFile(dir_ + "/new/orvo.manifest"), "second");
}

}  // namespace
