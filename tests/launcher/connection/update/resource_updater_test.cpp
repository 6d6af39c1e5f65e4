// The resource updater against the test host: what it fetches, writes, runs,
// unpacks and removes, the order of its reports, and how it stands up to a
// hostile manifest or a host that drops the connection.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "launcher/app/runner_options.h"
#include "launcher/connection/manifest.h"
#include "launcher/connection/md5.h"
#include "launcher/connection/payload_spool.h"
#include "launcher/connection/resource_updater.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"
#include "update_support.h"

namespace {

using orvo::test::FileExists;
using orvo::test::ReadFile;
using update_test::ReportCollector;
using update_test::TestHost;

using Reports = std::vector<std::pair<int, std::string>>;

// Splits on newlines with getline, so a trailing newline adds no empty line, and empty text gives
// no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ls -A lists hidden entries such as .part- files but leaves out . and ..
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::string listing;
    orvo::test::RunProgram({"/bin/ls", "-A", folder}, &listing);
    for (const auto& name : Lines(listing)) names.push_back(name);
    return names;
}

class UpdaterTest : public ::testing::Test {
protected:
    // Every test gets a fresh environment, a served folder, and an app folder holding a fake
    // running program and the cache at app/bin/testsite. Message boxes are logged to boxes_, which
    // failing checks print. The runner configuration is served at the host path
    // /usr1/conf/bvrunner.conf, which every fetch list below starts with.
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        served_ = orvo::test::MakeTempFolder("served");
        const std::string app = orvo::test::MakeTempFolder("app");
        program_ = app + "/kelvor";
        orvo::test::WriteFile(program_, "the running kelvor, version 1");
        cache_ = app + "/bin/testsite";
        orvo::paths::MakeFolders(cache_);
        boxes_ = orvo::test::TestRoot() + "/boxes.txt";
        setenv("ORVO_MSGBOX_LOG", boxes_.c_str(), 1);
        Serve("/usr1/conf/bvrunner.conf", "<orvo_runner/>");
    }

    // A file the host serves: "/x" as the host's own path, else a manifest name.
    void Serve(const std::string& name, const std::string& bytes) {
        // A leading '/' is taken as a host path under served_, and any other name goes under
        // client/. For example, lib/a.dll becomes served_/client/lib/a.dll.
        const std::string path = served_ + (name[0] == '/' ? name : "/client/" + name);
        orvo::paths::MakeFolders(path.substr(0, path.find_last_of('/')));
        orvo::test::WriteFile(path, bytes);
    }
    std::string ServedDigest(const std::string& name) const {
        return wxMD5::DigestOfFile(served_ + "/client/" + name);
    }

    // An entry element; `hash` "" takes the digest of the served file.
    static std::string Entry(const std::string& name, const std::string& hash,
                             const std::map<std::string, std::string>& attributes = {}) {
        // Attributes are appended in the map's key order.
        std::string xml = "<file name=\"" + name + "\" hash=\"" + hash + "\"";
        for (const auto& [key, value] : attributes) xml += " " + key + "=\"" + value + "\"";
        return xml + "/>\n";
    }
    std::string ServedEntry(const std::string& name, const std::map<std::string, std::string>& attributes = {}) {
        return Entry(name, ServedDigest(name), attributes);
    }
    static std::string ManifestXml(const std::string& entries) {
        return "<orvo_manifest><cache_version>1</cache_version><files>\n" + entries + "</files></orvo_manifest>";
    }

    // Both phases as the login form drives them; stops at the first final
    // report (1, 2, -5) or, when `until` is given, at that code.
    // `betweenPhases` runs once the runner configuration has arrived.
    Reports RunUpdate(const std::string& xml, TestHost& host, int until = 0,
                      const std::function<void()>& betweenPhases = {}) {
        // The manifest, options and updater live only for this call, so each phase is waited for
        // before returning.
        Manifest manifest(cache_);
        manifest.SetProgramPath(program_);
        EXPECT_TRUE(manifest.Parse(xml));
        RunnerOptions options;
        options.SetPort(host.Port());
        ReportCollector collector;
        ResourceUpdater updater(collector.Id(), &manifest, &options, "S-1");
        // Waits of 20 between reconnection attempts keep the dropped-connection tests short.
        updater.SetReconnectDelayMs(20);
        // The first phase logs in with the address and credentials, and ends once kServerConfig is
        // reported.
        updater.Update(TestHost::Address(), "alice", "secret", false);
        EXPECT_TRUE(collector.WaitForAny({ResourceUpdater::kServerConfig}));
        if (betweenPhases) betweenPhases();
        // Reports already collected are skipped by the second wait, so the second phase must
        // produce its own final report.
        const size_t firstPhase = collector.reports.size();
        updater.Update(nullptr, false);
        const std::vector<int> finals = until ? std::vector<int>{until}
                                              : std::vector<int>{ResourceUpdater::kSelfUpdate, ResourceUpdater::kDone,
                                                                 ResourceUpdater::kIncomplete};
        // Waits with a limit of 60 and calls whileWaiting_ while waiting.
        EXPECT_TRUE(collector.WaitForAny(finals, firstPhase, 60, whileWaiting_)) << "no final report";
        // The highest number of connections open at once, checked by the pool test.
        lastMostOpen_ = updater.GetMostOpenAtOnce();
        return collector.reports;
    }

    std::string served_;
    std::string program_;
    std::string cache_;
    std::string boxes_;
    int lastMostOpen_ = 0;
    std::function<void()> whileWaiting_;  // runs while the second phase is awaited
};

// Each run appends "$0|$PWD|$*", which shows which file ran, in which folder and with which
// arguments.
std::string RecordingScript(const std::string& record) {
    return "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$0\" \"$PWD\" \"$*\" >> '" + record + "'\n";
}

TEST_F(UpdaterTest, MixedManifestLeavesTheCacheExactlyAsListed) {
    const std::string runRecord = orvo::test::TestRoot() + "/ran.txt";
    Serve("lib/a.dll", "library a, new");
    Serve("lib/c.dll", "library c, new");
    Serve("lib/b.dat", "data b");
    Serve("tools/7zdec.exe", ReadFile(std::string(ORVO_BIN_DIR) + "/7zdec.exe"));
    Serve("setup/runme.sh", RecordingScript(runRecord));
    const std::string packed = "unpacked text of the archive\n";
    const std::string source = orvo::test::MakeTempFolder("src") + "/big.txt";
    orvo::test::WriteFile(source, packed);
    orvo::paths::MakeFolders(served_ + "/client/pack");
    ASSERT_EQ(orvo::test::RunProgram({"7zz", "a", "-bso0", "-bsp0", served_ + "/client/pack/big.txt.7z", source}), 0);
    // The host could send kelvor, but its entry below carries the running program's digest, so it
    // counts as current.
    Serve("bin/kelvor.exe", "a kelvor the host would send");

    // Already in the cache: b (current), c (stale), the file to remove.
    orvo::paths::MakeFolders(cache_ + "/data");
    // b.dat already matches at ./data and is not fetched, c.dll is stale, and gone.txt is what
    // old/gone.txt resolves to at the cache root.
    orvo::test::WriteFile(cache_ + "/data/b.dat", "data b");
    orvo::test::WriteFile(cache_ + "/c.dll", "library c, old");
    orvo::test::WriteFile(cache_ + "/gone.txt", "to be removed");

    const std::string xml = ManifestXml(
        ServedEntry("lib/a.dll") + ServedEntry("lib/b.dat", {{"dest", "./data"}}) + ServedEntry("lib/c.dll") +
        ServedEntry("tools/7zdec.exe") +
        ServedEntry("pack/big.txt.7z", {{"internal_hash", wxMD5::DigestOfText(packed)}}) +
        ServedEntry("setup/runme.sh", {{"run", "--install"}}) + Entry("old/gone.txt", "", {{"remove", "1"}}) +
        Entry("bin/kelvor.exe", wxMD5::DigestOfFile(program_)));

    TestHost host;
    ASSERT_TRUE(host.Start(served_));
    const Reports reports = RunUpdate(xml, host);

    // Exactly two reports come back: the configuration with its cache path, then kDone.
    EXPECT_EQ(reports, (Reports{{ResourceUpdater::kServerConfig, cache_ + "/bvrunner.conf"},
                                {ResourceUpdater::kDone, ""}}))
        << ReadFile(boxes_);
    // lib/b.dat and bin/kelvor.exe are missing from the fetches because both are current.
    std::vector<std::string> fetched = host.Fetches();
    std::sort(fetched.begin(), fetched.end());  // requests of one batch arrive in any order
    EXPECT_EQ(fetched, (std::vector<std::string>{"/usr1/conf/bvrunner.conf", "lib/a.dll", "lib/c.dll",
                                                 "pack/big.txt.7z", "setup/runme.sh", "tools/7zdec.exe"}));

    // Files land at the cache root under their file name alone, and big.txt is unpacked beside its
    // archive with the internal_hash digest.
    const std::pair<std::string, std::string> expected[] = {
        {"/a.dll", ServedDigest("lib/a.dll")},
        {"/data/b.dat", ServedDigest("lib/b.dat")},
        {"/c.dll", ServedDigest("lib/c.dll")},
        {"/7zdec.exe", ServedDigest("tools/7zdec.exe")},
        {"/big.txt.7z", ServedDigest("pack/big.txt.7z")},
        {"/big.txt", wxMD5::DigestOfText(packed)},
        {"/runme.sh", ServedDigest("setup/runme.sh")},
        {"/bvrunner.conf", wxMD5::DigestOfText("<orvo_runner/>")},
    };
    for (const auto& [path, digest] : expected) EXPECT_EQ(wxMD5::DigestOfFile(cache_ + path), digest) << path;
    EXPECT_FALSE(FileExists(cache_ + "/gone.txt"));
    EXPECT_FALSE(FileExists(cache_ + "/kelvor.exe"));
    EXPECT_EQ(ReadFile(program_), "the running kelvor, version 1");
    // No .part- temporary file is left behind.
    for (const auto& name : FolderNames(cache_)) EXPECT_EQ(name.find(".part-"), std::string::npos) << name;

    char cwd[4096] = {};
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The script ran once, with --install from its run attribute, and with the test process's
    // working directory rather than the cache.
    EXPECT_EQ(Lines(ReadFile(runRecord)), (std::vector<std::string>{cache_ + "/runme.sh|" + cwd + "|--install"}));
}

TEST_F(UpdaterTest, NamesOnDiskAreTheBytesTheHostSent) {
    // One manifest in Latin-1 and one in UTF-8: the file names are kept as
    // the host's bytes, for the request and on disk, never re-encoded.
    const struct {
        const char* what;
        std::string declaration;
        std::string name;
    } cases[] = {
        {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "lib/caf\xE9 \xFC.dll"},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "lib/caf\xC3\xA9 \xC3\xBC.dll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Served under the raw bytes of the name, so only a request with those exact bytes finds
        // it.
        Serve(c.name, std::string("bytes of ") + c.what);
        TestHost host;
        ASSERT_TRUE(host.Start(served_));
        const Reports reports = RunUpdate(c.declaration + ManifestXml(ServedEntry(c.name)), host);
        EXPECT_EQ(reports.back().first, ResourceUpdater::kDone) << ReadFile(boxes_);
        // The host serves the file only under its exact bytes, so its
        // arrival shows the request carried them too.
        const std::string onDisk = c.name.substr(4);
        const std::vector<std::string> names = FolderNames(cache_);
        EXPECT_NE(std::find(names.begin(), names.end(), onDisk), names.end());
        EXPECT_EQ(ReadFile(cache_ + "/" + onDisk), std::string("bytes of ") + c.what);
    }
}

TEST_F(UpdaterTest, DroppedConnectionLeavesNoFileAndTheNextRunFetchesIt) {
    std::string big(300000, 'x');
    // Every seventh byte gets a changing letter, so the 300000 bytes are not uniform.
    for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
    Serve("lib/big.dll", big);
    const std::string xml = ManifestXml(ServedEntry("lib/big.dll"));

    TestHost dropping;
    ASSERT_TRUE(dropping.Start(served_, "fault.close_mid_frame = file"));
    const Reports first = RunUpdate(xml, dropping);
    dropping.Stop();
    // The configuration and the file were both cut off: each is reported,
    // the road goes on without a configuration, and the update is not done.
    ASSERT_EQ(first.size(), 4u);
    // The missing configuration is reported first, then kServerConfig with an empty path lets the
    // road go on.
    EXPECT_EQ(first[0], std::make_pair(ResourceUpdater::kNotFound, std::string(ResourceUpdater::kServerConfigName)));
    EXPECT_EQ(first[1], std::make_pair(ResourceUpdater::kServerConfig, std::string()));
    EXPECT_EQ(first[2], std::make_pair(ResourceUpdater::kNotFound, std::string("lib/big.dll")));
    EXPECT_EQ(first[3].first, ResourceUpdater::kIncomplete);
    EXPECT_FALSE(FileExists(cache_ + "/big.dll"));
    // The cache is left completely empty, with no partial file and no configuration.
    EXPECT_EQ(FolderNames(cache_), std::vector<std::string>{});

    TestHost healthy;
    ASSERT_TRUE(healthy.Start(served_));
    const Reports second = RunUpdate(xml, healthy);
    EXPECT_EQ(second.back().first, ResourceUpdater::kDone);
    EXPECT_EQ(ReadFile(cache_ + "/big.dll"), big);
    // The second run fetches just the configuration and the file.
    EXPECT_EQ(healthy.Fetches(), (std::vector<std::string>{"/usr1/conf/bvrunner.conf", "lib/big.dll"}));
}

TEST_F(UpdaterTest, NewerKelvorIsFetchedAloneAndReportedWithItsCachePath) {
    Serve("lib/a.dll", "library a");
    Serve("bin/kelvor.exe", "the new kelvor, version 2");
    // The kelvor entry takes the served digest, which differs from the running program, so it is
    // out of date.
    const std::string xml = ManifestXml(ServedEntry("lib/a.dll") + ServedEntry("bin/kelvor.exe"));
    TestHost host;
    ASSERT_TRUE(host.Start(served_));

    Manifest manifest(cache_);
    manifest.SetProgramPath(program_);
    ASSERT_TRUE(manifest.Parse(xml));
    RunnerOptions options;
    options.SetPort(host.Port());
    ReportCollector collector;
    ResourceUpdater updater(collector.Id(), &manifest, &options, "S-1");
    updater.Update(TestHost::Address(), "alice", "secret", false);
    ASSERT_TRUE(collector.WaitForAny({ResourceUpdater::kServerConfig}));
    updater.Update(nullptr, false);
    // Only reports from index 1 on are waited for. The self entry is fetched alone and reported
    // with its cache path, so a.dll is not there yet.
    ASSERT_TRUE(collector.WaitForAny({ResourceUpdater::kSelfUpdate, ResourceUpdater::kDone}, 1));
    EXPECT_EQ(collector.reports.back(), std::make_pair(ResourceUpdater::kSelfUpdate, cache_ + "/kelvor.exe"));
    EXPECT_EQ(ReadFile(cache_ + "/kelvor.exe"), "the new kelvor, version 2");
    EXPECT_FALSE(FileExists(cache_ + "/a.dll"));
    EXPECT_EQ(ReadFile(program_), "the running kelvor, version 1");

    // The user says No: the rest of the cache is brought up to date.
    updater.ClearFetchList();
    // After the list is cleared, this call fetches the rest, and kelvor appears only once in the
    // fetches.
    updater.Update(nullptr, true);
    ASSERT_TRUE(collector.WaitForAny({ResourceUpdater::kDone, ResourceUpdater::kIncomplete}, 2));
    EXPECT_EQ(collector.reports.back().first, ResourceUpdater::kDone);
    EXPECT_EQ(ReadFile(cache_ + "/a.dll"), "library a");
    EXPECT_EQ(host.Fetches(), (std::vector<std::string>{"/usr1/conf/bvrunner.conf", "bin/kelvor.exe", "lib/a.dll"}));
}

TEST_F(UpdaterTest, ManyFilesGoThroughABoundedPoolAndRunInManifestOrder) {
    const std::string runRecord = orvo::test::TestRoot() + "/ran.txt";
    std::string entries;
    std::vector<std::string> runOrder;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "many/f" + std::to_string(i) + ".sh";
        Serve(name, RecordingScript(runRecord) + "# file " + std::to_string(i) + "\n");
        // The run-marked scripts are i = 3, 10, 17, 24, 31 and 38.
        const bool run = i % 7 == 3;
        entries += ServedEntry(name, run ? std::map<std::string, std::string>{{"run", "true"}}
                                         : std::map<std::string, std::string>{});
        if (run) runOrder.push_back(cache_ + "/f" + std::to_string(i) + ".sh|");
    }
    TestHost host;
    ASSERT_TRUE(host.Start(served_));
    const Reports reports = RunUpdate(ManifestXml(entries), host);
    EXPECT_EQ(reports.back().first, ResourceUpdater::kDone);
    // The 40 scripts plus the configuration make 41 fetches.
    EXPECT_EQ(host.Fetches().size(), 41u);
    // More than one connection was open at some point, but never more than kMaxConnections.
    EXPECT_LE(lastMostOpen_, static_cast<int>(ResourceUpdater::kMaxConnections));
    EXPECT_GT(lastMostOpen_, 1);
    std::vector<std::string> ran;
    // Keeps each line up to and including the first '|', so only the script's path is compared, in
    // manifest order.
    for (const auto& line : Lines(ReadFile(runRecord))) ran.push_back(line.substr(0, line.find('|') + 1));
    EXPECT_EQ(ran, runOrder);
}

TEST_F(UpdaterTest, NoSelfUpdateFlagLeavesKelvorAloneAndTracesWhy) {
    // The trace path is mapped from its Windows form, and the earlier line must be gone
    // afterwards, so the run rewrites the file rather than appending.
    const std::string trace = orvo::paths::MapWindowsPath(ResourceUpdater::kTraceFile);
    orvo::paths::MakeFolders(trace.substr(0, trace.find_last_of('/')));
    orvo::test::WriteFile(trace, "from an earlier run\n");
    Serve("lib/a.dll", "library a");
    Serve("bin/kelvor.exe", "the new kelvor, version 2");
    TestHost host;
    ASSERT_TRUE(host.Start(served_));
    Manifest manifest(cache_);
    manifest.SetProgramPath(program_);
    ASSERT_TRUE(manifest.Parse(ManifestXml(ServedEntry("lib/a.dll") + ServedEntry("bin/kelvor.exe"))));
    RunnerOptions options;
    options.SetPort(host.Port());
    // With this flag set, kelvor is neither fetched nor reported, and only the configuration and
    // a.dll are requested.
    options.SetNoSelfUpdate(true);
    ReportCollector collector;
    ResourceUpdater updater(collector.Id(), &manifest, &options, "S-1");
    updater.Update(TestHost::Address(), "alice", "secret", false);
    ASSERT_TRUE(collector.WaitForAny({ResourceUpdater::kServerConfig}));
    updater.Update(nullptr, false);
    ASSERT_TRUE(collector.WaitForAny({ResourceUpdater::kDone, ResourceUpdater::kIncomplete}, 1));
    EXPECT_EQ(collector.reports.back().first, ResourceUpdater::kDone);
    EXPECT_EQ(host.Fetches(), (std::vector<std::string>{"/usr1/conf/bvrunner.conf", "lib/a.dll"}));
    const std::string traced = ReadFile(trace);
    EXPECT_EQ(traced.find("from an earlier run"), std::string::npos);
    EXPECT_NE(traced.find("SELF-UPDATE skipped because of COMMAND-LINE flag!!!"), std::string::npos);
    EXPECT_NE(traced.find("REQUESTING: lib/a.dll, 0 of 1"), std::string::npos);
}

TEST_F(UpdaterTest, MatchingFilesComeFromTheNewestOtherCacheAndArchivesAreCheckedInside) {
    Serve("lib/a.dll", "library a");
    Serve("lib/b.dll", "library b");
    Serve("tools/7zdec.exe", ReadFile(std::string(ORVO_BIN_DIR) + "/7zdec.exe"));
    const std::string source = orvo::test::MakeTempFolder("src") + "/big.txt";
    orvo::test::WriteFile(source, "archive content");
    orvo::paths::MakeFolders(served_ + "/client/pack");
    ASSERT_EQ(orvo::test::RunProgram({"7zz", "a", "-bso0", "-bsp0", served_ + "/client/pack/big.txt.7z", source}), 0);
    // Two other caches: the newer one holds the right a.dll.
    const std::string bin = cache_.substr(0, cache_.find_last_of('/'));
    for (const char* other : {"older", "newer"}) {
        orvo::paths::MakeFolders(bin + "/" + other);
        orvo::test::WriteFile(bin + "/" + other + "/a.dll", other == std::string("newer") ? "library a" : "stale a");
        orvo::test::WriteFile(bin + "/" + other + "/kelvor.exe", "some kelvor");
    }
    // Backdates older's kelvor.exe, on which the test relies to make newer the newest other cache.
    orvo::test::RunProgram({"/usr/bin/touch", "-d", "2001-01-01", bin + "/older/kelvor.exe"});
    // The archive is current, but what it unpacks to is missing.
    orvo::test::WriteFile(cache_ + "/big.txt.7z", ReadFile(served_ + "/client/pack/big.txt.7z"));
    orvo::test::WriteFile(cache_ + "/7zdec.exe", ReadFile(std::string(ORVO_BIN_DIR) + "/7zdec.exe"));

    TestHost host;
    ASSERT_TRUE(host.Start(served_));
    const Reports reports = RunUpdate(
        ManifestXml(ServedEntry("lib/a.dll") + ServedEntry("lib/b.dll") + ServedEntry("tools/7zdec.exe") +
                    ServedEntry("pack/big.txt.7z", {{"internal_hash", wxMD5::DigestOfText("archive content")}}) +
                    Entry("bin/kelvor.exe", wxMD5::DigestOfFile(program_))),
        host);
    EXPECT_EQ(reports.back().first, ResourceUpdater::kDone);
    std::vector<std::string> fetched = host.Fetches();
    std::sort(fetched.begin(), fetched.end());  // requests of one batch arrive in any order
    // a.dll is not fetched because it is copied from newer, while b.dll has no match anywhere and
    // is fetched.
    EXPECT_EQ(fetched, (std::vector<std::string>{"/usr1/conf/bvrunner.conf", "lib/b.dll", "pack/big.txt.7z"}));
    EXPECT_EQ(ReadFile(cache_ + "/a.dll"), "library a");
    EXPECT_EQ(ReadFile(cache_ + "/big.txt"), "archive content");
}

// Each case is one hostile or broken thing in an otherwise good manifest.
TEST_F(UpdaterTest, HostileOrBrokenEntriesAreRefusedAndTheUpdateIsNotDone) {
    const std::string outside = orvo::test::MakeTempFolder("outside");
    const std::string regFolder = orvo::test::MakeTempFolder("regfolder");
    // The registry value Folder points at regFolder, which the regdest cases use.
    orvo::reg::SetString(orvo::reg::Hive::CurrentUser, "Software\\UpdateTest", "Folder", regFolder);
    const std::string unresolvedName = "update-test-unresolved.bin";
    const std::string runRecord = orvo::test::TestRoot() + "/ran.txt";
    Serve("lib/a.dll", "library a");
    Serve("tools/7zdec.exe", ReadFile(std::string(ORVO_BIN_DIR) + "/7zdec.exe"));
    Serve("setup/runme.sh", RecordingScript(runRecord));
    Serve("lib/" + unresolvedName, "goes nowhere");
    const std::string source = orvo::test::MakeTempFolder("src") + "/big.txt";
    orvo::test::WriteFile(source, "archive content");
    orvo::paths::MakeFolders(served_ + "/client/pack");
    ASSERT_EQ(orvo::test::RunProgram({"7zz", "a", "-bso0", "-bsp0", served_ + "/client/pack/big.txt.7z", source}), 0);
    const std::string goodTool = ServedEntry("tools/7zdec.exe");
    // A registry folder that is a link to the running program's folder.
    const std::string linked = orvo::test::TestRoot() + "/linked-app";
    // Linked names a symbolic link to the running program's folder, so lib/kelvor would resolve to
    // program_.
    ASSERT_EQ(symlink(program_.substr(0, program_.find_last_of('/')).c_str(), linked.c_str()), 0);
    orvo::reg::SetString(orvo::reg::Hive::CurrentUser, "Software\\UpdateTest", "Linked", linked);
    Serve("lib/kelvor", "the host's program in the running one's place");

    struct Case {
        const char* name;
        std::string entries;
        const char* scenario;
        // The last report the case must end with.
        int final;
        std::vector<std::string> absent;   // must not exist afterwards
        std::vector<std::string> present;  // must exist afterwards
    } cases[] = {
        {"absolute dest", ServedEntry("lib/a.dll", {{"dest", outside}}), "", ResourceUpdater::kIncomplete,
         {outside + "/a.dll"}, {}},
        {"dest climbing out", ServedEntry("lib/a.dll", {{"dest", "../../escape"}}), "", ResourceUpdater::kIncomplete,
         {cache_ + "/../../escape/a.dll"}, {}},
        {"digest differs", Entry("lib/a.dll", wxMD5::DigestOfText("other bytes")), "", ResourceUpdater::kIncomplete,
         {cache_ + "/a.dll"}, {}},
        {"run file with another digest",
         Entry("setup/runme.sh", wxMD5::DigestOfText("other script"), {{"run", "true"}}), "",
         ResourceUpdater::kIncomplete, {cache_ + "/runme.sh", runRecord}, {}},
        {"missing on the host", ServedEntry("lib/a.dll"), "fault.missing = lib/a.dll", ResourceUpdater::kIncomplete,
         {cache_ + "/a.dll"}, {}},
        {"unpacked file differs", goodTool + ServedEntry("pack/big.txt.7z", {{"internal_hash", wxMD5::DigestOfText("x")}}),
         "", ResourceUpdater::kIncomplete, {}, {cache_ + "/big.txt.7z"}},
        {"unpacking tool not listed", ServedEntry("pack/big.txt.7z"), "", ResourceUpdater::kIncomplete,
         {cache_ + "/big.txt"}, {cache_ + "/big.txt.7z"}},
        {"registry folder not set",
         ServedEntry("lib/" + unresolvedName, {{"regdest", "Software\\UpdateTest\\Nothing"}}), "",
         ResourceUpdater::kIncomplete, {"/" + unresolvedName}, {}},
        {"registry folder set", ServedEntry("lib/a.dll", {{"regdest", "Software\\UpdateTest\\Folder"}}), "",
         ResourceUpdater::kDone, {}, {regFolder + "/a.dll"}},
        {"registry folder leading to the running program through a link",
         ServedEntry("lib/kelvor", {{"regdest", "Software\\UpdateTest\\Linked"}}), "", ResourceUpdater::kDone, {},
         {program_}},
        {"removal through that link", Entry("lib/kelvor", "", {{"remove", "1"}, {"regdest", "Software\\UpdateTest\\Linked"}}),
         "", ResourceUpdater::kDone, {}, {program_}},
        {"removal naming the running program", Entry("x/kelvor.exe", "", {{"remove", "1"}}), "",
         ResourceUpdater::kDone, {}, {program_}},
        {"removal outside the cache", Entry("lib/keep.dll", "", {{"remove", "1"}, {"dest", outside}}), "",
         ResourceUpdater::kDone, {}, {outside + "/keep.dll"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh cache per case, the tool placed beside the archive when
        // the case does not list it.
        orvo::test::RunProgram({"/bin/rm", "-rf", cache_, runRecord, regFolder + "/a.dll"});
        orvo::paths::MakeFolders(cache_);
        // Rewritten for each case, since the last case must find it still there.
        orvo::test::WriteFile(outside + "/keep.dll", "not the host's to remove");
        orvo::test::WriteFile(cache_ + "/7zdec.exe", ReadFile(std::string(ORVO_BIN_DIR) + "/7zdec.exe"));
        TestHost host;
        ASSERT_TRUE(host.Start(served_, c.scenario));
        const Reports reports = RunUpdate(ManifestXml(c.entries), host);
        EXPECT_EQ(reports.back().first, c.final);
        for (const auto& path : c.absent) EXPECT_FALSE(FileExists(path)) << path;
        for (const auto& path : c.present) EXPECT_TRUE(FileExists(path)) << path;
        // In every case the running program keeps its content, including the link and removal
        // cases that end in kDone.
        EXPECT_EQ(ReadFile(program_), "the running kelvor, version 1");
        // Removes whatever the unresolved regdest case may have written at the root, before the
        // next case runs.
        unlink(("/" + unresolvedName).c_str());
    }
}

TEST_F(UpdaterTest, WriteFailureAsksToRetryAndSkippingIsNotDone) {
    Serve("lib/a.dll", "library a");
    // A folder at a.dll's path makes the write fail.
    orvo::paths::MakeFolders(cache_ + "/a.dll");  // a folder where the file belongs
    // The two boxes are answered ok and then cancel: the retry fails again and the second box
    // skips the file, so the update ends as kIncomplete.
    setenv("ORVO_MSGBOX_ANSWERS", "ok,cancel", 1);
    TestHost host;
    ASSERT_TRUE(host.Start(served_));
    const Reports reports = RunUpdate(ManifestXml(ServedEntry("lib/a.dll")), host);
    EXPECT_EQ(reports.back().first, ResourceUpdater::kIncomplete);
    const auto boxes = Lines(ReadFile(boxes_));
    ASSERT_EQ(boxes.size(), 2u);
    // rfind with position 0 checks that each box line starts with this text.
    for (const auto& box : boxes) EXPECT_EQ(box.rfind("Retry\tUnable to write " + cache_ + "/a.dll.", 0), 0u) << box;
}

TEST_F(UpdaterTest, RefusedFetchIsReportedAndStaysInTheList) {
    TestHost host;
    // The host refuses with code 57 and a text. The manifest is empty, so the configuration is the
    // only request, and it stays in the list.
    ASSERT_TRUE(host.Start(served_, "fault.refuse_file = 57 Not allowed today"));
    Manifest manifest(cache_);
    ASSERT_TRUE(manifest.Parse(ManifestXml("")));
    RunnerOptions options;
    options.SetPort(host.Port());
    ReportCollector collector;
    ResourceUpdater updater(collector.Id(), &manifest, &options, "S-1");
    updater.Update(TestHost::Address(), "alice", "secret", false);
    ASSERT_TRUE(collector.WaitForAny({ResourceUpdater::kRefused}));
    EXPECT_EQ(collector.reports, (Reports{{ResourceUpdater::kRefused, "Not allowed today"}}));
    EXPECT_EQ(updater.GetFetchListSize(), 1u);
    EXPECT_FALSE(updater.IsServerConfigReceived());
}

// A host that goes away mid-road ends the update as not done; it never
// leaves the road waiting for a host that does not come back.
TEST_F(UpdaterTest, HostGoneAfterTheConfigurationEndsTheUpdateAsNotDone) {
    Serve("lib/a.dll", "library a");
    TestHost host;
    ASSERT_TRUE(host.Start(served_));
    // Stopping the host between phases must end the second phase as kIncomplete rather than leave
    // it waiting.
    const Reports reports = RunUpdate(ManifestXml(ServedEntry("lib/a.dll")), host, 0, [&host] { host.Stop(); });
    EXPECT_EQ(reports.back().first, ResourceUpdater::kIncomplete);
    EXPECT_FALSE(orvo::test::FileExists(cache_ + "/a.dll"));
}

// Files around the frame cap of earlier versions (256 MiB) go to disk as they
// arrive; one the disk cannot take is refused and the update says why; what
// a killed run left half-written is gone after the next update.
TEST_F(UpdaterTest, FilesAboveTheOldFrameCapStreamAndATooLargeOneIsRefusedByName) {
    // One byte over 256 MiB, which is the 268435457 bytes in the refusal message.
    const int64_t oldCap = 256LL * 1024 * 1024;
    const std::string big = served_ + "/client/lib/big.bin";
    orvo::paths::MakeFolders(served_ + "/client/lib");
    orvo::test::WriteFile(big, "");
    ASSERT_EQ(truncate(big.c_str(), oldCap + 1), 0);  // sparse: costs the served side no disk
    Serve("lib/small.dll", "small");
    // A leftover of the older name form, which the update must remove, as the folder listing below
    // shows.
    orvo::test::WriteFile(cache_ + "/.small.dll.part-XyZ123", "left by a killed run of an older version");
    const std::string xml = ManifestXml(ServedEntry("lib/big.bin") + ServedEntry("lib/small.dll"));

    TestHost host;
    ASSERT_TRUE(host.Start(served_, "record = none"));
    const Reports streamed = RunUpdate(xml, host);
    EXPECT_EQ(streamed.back().first, ResourceUpdater::kDone) << streamed.back().second;
    struct stat info {};
    ASSERT_EQ(stat((cache_ + "/big.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, oldCap + 1);
    EXPECT_EQ(wxMD5::DigestOfFile(cache_ + "/big.bin"), ServedDigest("lib/big.bin"));
    // Only the three finished files remain, and the leftover .part- file is gone.
    EXPECT_EQ(FolderNames(cache_), (std::vector<std::string>{"big.bin", "bvrunner.conf", "small.dll"}));
    unlink((cache_ + "/big.bin").c_str());

    // A reserve this large refuses every file, and it is restored right away so later tests are
    // unaffected.
    PayloadSpool::SetDiskReserve(INT64_MAX / 4);  // a disk that takes nothing
    const Reports refused = RunUpdate(xml, host);
    PayloadSpool::SetDiskReserve(PayloadSpool::kDiskReserve);
    ASSERT_EQ(refused.back().first, ResourceUpdater::kIncomplete);
    // The final report names the file and its size.
    EXPECT_NE(refused.back().second.find("lib/big.bin: too large: 268435457 bytes"), std::string::npos)
        << refused.back().second;
    EXPECT_FALSE(FileExists(cache_ + "/big.bin"));
    for (const auto& name : FolderNames(cache_)) EXPECT_EQ(name.find(".part-"), std::string::npos) << name;
}

// A run-marked file and the unpacking tool are waited for without holding the
// GUI thread: events go on being delivered, and the road resumes when each
// program ends. Each script here waits for the test to release it, which a
// wait on the GUI thread would never let happen (they give up after 20 s).
TEST_F(UpdaterTest, StartedProgramsAreWaitedForWhileTheGuiGoesOn) {
    const std::string release = orvo::test::TestRoot() + "/release";
    const std::string record = orvo::test::TestRoot() + "/ran.txt";
    // Each script appends "started", then checks for the release file every 0.1 s up to 200 times,
    // and appends "released" or "gave up".
    const std::string script = "#!/bin/sh\necho started >> '" + record + "'\nfor i in $(seq 200); do\n"
                               "  [ -e '" + release + "' ] && { echo released >> '" + record + "'; exit 0; }\n"
                               "  sleep 0.1\ndone\necho gave up >> '" + record + "'\n";
    Serve("setup/first.sh", script);
    Serve("setup/second.sh", script);
    const std::string xml = ManifestXml(ServedEntry("setup/first.sh", {{"run", "true"}}) +
                                        ServedEntry("setup/second.sh", {{"run", "true"}}));
    int released = 0;
    // Called repeatedly during the second-phase wait. A start without a release creates the
    // release file. Once every release is answered by "released", the file is removed so the next
    // script must wait for its own release.
    whileWaiting_ = [&] {
        // Each start is answered by a release, taken away once used.
        const auto lines = Lines(ReadFile(record));
        const auto starts = std::count(lines.begin(), lines.end(), std::string("started"));
        const auto done = std::count(lines.begin(), lines.end(), std::string("released"));
        if (starts > released) {
            orvo::test::WriteFile(release, "go");
            ++released;
        } else if (done == released) {
            unlink(release.c_str());
        }
    };
    TestHost host;
    ASSERT_TRUE(host.Start(served_));
    const Reports reports = RunUpdate(xml, host);
    // Cleared before released and record, which the closure refers to, go out of scope.
    whileWaiting_ = nullptr;
    EXPECT_EQ(reports.back().first, ResourceUpdater::kDone) << reports.back().second;
    // The scripts ran one after the other, and each was released before the next started.
    EXPECT_EQ(Lines(ReadFile(record)), (std::vector<std::string>{"started", "released", "started", "released"}));
}

}  // namespace
