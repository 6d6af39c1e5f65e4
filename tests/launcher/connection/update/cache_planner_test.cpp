// The cache planner's decisions from digests alone: the folders named here
// do not exist and every digest comes from a table.
#include "launcher/connection/cache_planner.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "launcher/connection/manifest.h"

namespace {

// These folders are taken to be absent, so every digest the planner sees comes from FakeDisk.
const std::string kCache = "/nonexistent-planner/app/bin/site";
const std::string kOther = "/nonexistent-planner/app/bin/older";
const std::string kProgram = "/nonexistent-planner/app/kelvor.exe";
// The digests are 32 characters long, and a is A in lower case, which shows that comparison
// ignores letter case.
const std::string A(32, 'A');
const std::string B(32, 'B');
const std::string C(32, 'C');
const std::string a(32, 'a');

// Files that "exist", by path, with their digests; the rest are missing.
class FakeDisk {
public:
    // Maps each path to the digest the disk would report; a path missing from the map is a missing
    // file.
    std::map<std::string, std::string> digests;
    // Every path the planner asked about, in the order asked.
    std::vector<std::string> asked;

    // The callback answers each requested path, in order, with its digest or an empty string, and
    // logs the path. The lambda captures this, so the FakeDisk must outlive every use of the
    // planner.
    CachePlanner Planner() {
        return CachePlanner([this](const std::vector<std::string>& paths) {
            std::vector<std::string> out;
            for (const auto& path : paths) {
                asked.push_back(path);
                const auto found = digests.find(path);
                out.push_back(found == digests.end() ? std::string() : found->second);
            }
            return out;
        });
    }
};

// One entry with the given attributes (and the destination hashes set as
// given, in place of what a parse would read from the disk).
struct Case {
    const char* what;
    std::string attributes;
    // Set on the entry after parsing, in place of the digests a parse reads from disk.
    std::vector<std::string> destinationHashes;
    // The files FakeDisk reports for this row.
    std::map<std::string, std::string> disk;
    CacheAction expected;
    std::vector<std::string> rehashed;  // expected when a hash was empty
    // When non-empty, this is appended to the entry as a further destination.
    std::string extraDestination = std::string();
};

// Parses one file element with the given attributes, then applies extraDestination and overwrites
// destinationHashes. If the parse does not yield exactly one entry, it records the failure and
// returns the manifest untouched.
std::unique_ptr<Manifest> OneEntry(const Case& c) {
    auto manifest = std::make_unique<Manifest>(kCache);
    manifest->SetProgramPath(kProgram);
    // EXPECT is used here because gtest's ASSERT cannot appear in a function that returns a value.
    EXPECT_TRUE(manifest->Parse("<orvo_manifest><files><file " + c.attributes + "/></files></orvo_manifest>"));
    EXPECT_EQ(manifest->GetCount(), 1u);
    if (manifest->GetCount() != 1) return manifest;
    if (!c.extraDestination.empty()) manifest->GetEntry(0)->destinations.push_back(c.extraDestination);
    manifest->GetEntry(0)->destinationHashes = c.destinationHashes;
    return manifest;
}

TEST(CachePlannerTest, EachEntryIsKeptFetchedOrRemovedByItsDigests) {
    const std::string lib = kCache + "/lib.dll";
    const std::string sub = kCache + "/sub/lib.dll";
    const std::string unpacked = kCache + "/pack.bin";
    // In "missing: hashed again", the empty hash makes the planner ask about kCache/lib.dll.
    // FakeDisk answers C, which is not A, so the entry is fetched with rehashed hashes {C}. For
    // archives, internal_hash is compared with the unpacked file, whose name is the entry name
    // without .7z.
    const Case cases[] = {
        {"current", "name='x/lib.dll' hash='" + A + "'", {A}, {}, CacheAction::kKeep, {}},
        {"digests compared without letter case", "name='lib.dll' hash='" + a + "'", {A}, {}, CacheAction::kKeep, {}},
        {"different", "name='lib.dll' hash='" + A + "'", {B}, {}, CacheAction::kFetch, {}},
        {"missing: hashed again", "name='lib.dll' hash='" + A + "'", {""}, {{lib, C}}, CacheAction::kFetch, {C}},
        {"second destination differs", "name='lib.dll' hash='" + A + "'", {A, B}, {}, CacheAction::kFetch, {},
         "/nonexistent-planner/registered/lib.dll"},
        {"no hash: nothing to check", "name='lib.dll'", {B}, {}, CacheAction::kKeep, {}},
        {"marked for removal", "name='lib.dll' hash='" + A + "' remove='yes'", {A}, {}, CacheAction::kRemove, {}},
        {"the self entry is the self update's", "name='bin/kelvor.exe' hash='" + A + "'", {B}, {},
         CacheAction::kKeep, {}},
        {"archive whose unpacked file matches", "name='pack.bin.7z' hash='" + A + "' internal_hash='" + B + "'",
         {A}, {{unpacked, B}}, CacheAction::kKeep, {}},
        {"archive whose unpacked file differs", "name='pack.bin.7z' hash='" + A + "' internal_hash='" + B + "'",
         {A}, {{unpacked, C}}, CacheAction::kFetch, {}},
        {"archive whose unpacked file is missing", "name='pack.bin.7z' hash='" + A + "' internal_hash='" + B + "'",
         {A}, {}, CacheAction::kFetch, {}},
        {"archive without internal hash", "name='pack.bin.7z' hash='" + A + "'", {A}, {}, CacheAction::kKeep, {}},
        {"relative dest", "name='lib.dll' dest='./sub' hash='" + A + "'", {""}, {{sub, A}}, CacheAction::kFetch,
         {A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDisk disk;
        disk.digests = c.disk;
        const auto manifest = OneEntry(c);
        // Each case builds a fresh planner over its own FakeDisk, and the plan must hold one
        // decision per entry.
        const std::vector<CacheDecision> plan = disk.Planner().Plan(*manifest);
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_EQ(plan[0].index, 0u);
        EXPECT_EQ(plan[0].action, c.expected);
        // rehashed must be set exactly when the row expects new hashes.
        EXPECT_EQ(plan[0].rehashed, !c.rehashed.empty());
        if (!c.rehashed.empty()) {
            EXPECT_EQ(plan[0].destinationHashes, c.rehashed);
        }
        // Plan leaves source empty in every row; only PlanCopies fills it in this file.
        EXPECT_TRUE(plan[0].source.empty());
        // The plan reads only what it needs, and changes nothing itself.
        EXPECT_EQ(manifest->GetEntry(0)->destinationHashes, c.destinationHashes);
        // A kept entry with no disk rows must be decided from the manifest digests alone, without
        // any disk query.
        if (c.expected == CacheAction::kKeep && c.disk.empty()) {
            EXPECT_TRUE(disk.asked.empty());
        }
    }
}

TEST(CachePlannerTest, FetchesBecomeCopiesOnlyWhereTheOtherCacheHoldsTheManifestDigest) {
    struct CopyCase {
        const char* what;
        std::string attributes;
        std::map<std::string, std::string> other;
        CacheAction expected;
        std::string source;
    };
    // With no dest, only the file name is looked for at the other cache root, so the folder x/ is
    // dropped. A relative dest is appended, and a lowercase digest still matches. An absolute
    // dest, a dest climbing out with .., and the self entry never become copies.
    const CopyCase cases[] = {
        {"no dest: by file name", "name='x/lib.dll' hash='" + A + "'", {{kOther + "/lib.dll", A}}, CacheAction::kCopy,
         kOther + "/lib.dll"},
        {"relative dest", "name='lib.dll' dest='./sub' hash='" + A + "'", {{kOther + "/sub/lib.dll", a}},
         CacheAction::kCopy, kOther + "/sub/lib.dll"},
        {"another digest there", "name='lib.dll' hash='" + A + "'", {{kOther + "/lib.dll", B}}, CacheAction::kFetch,
         ""},
        {"not there", "name='lib.dll' hash='" + A + "'", {}, CacheAction::kFetch, ""},
        {"absolute dest is never looked for", "name='lib.dll' dest='/opt' hash='" + A + "'",
         {{kOther + "/opt/lib.dll", A}, {"/opt/lib.dll", A}}, CacheAction::kFetch, ""},
        {"a dest that leaves the other cache", "name='lib.dll' dest='../elsewhere' hash='" + A + "'",
         {{kOther + "/../elsewhere/lib.dll", A}}, CacheAction::kFetch, ""},
        {"the self entry is never copied", "name='kelvor.exe' hash='" + A + "'", {{kOther + "/kelvor.exe", A}},
         CacheAction::kFetch, ""},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDisk disk;
        disk.digests = c.other;
        // The entry gets destination hash B, so it is out of date, and the plan starts as one
        // kFetch decision.
        const auto manifest = OneEntry(Case{c.what, c.attributes, {B}, {}, CacheAction::kFetch, {}});
        std::vector<CacheDecision> plan(1);
        plan[0].action = CacheAction::kFetch;
        disk.Planner().PlanCopies(*manifest, kOther, &plan);
        EXPECT_EQ(plan[0].action, c.expected);
        EXPECT_EQ(plan[0].source, c.source);
    }
}

TEST(CachePlannerTest, CopiesAreLookedForOnlyForFetchesAndOnlyWithAnotherCache) {
    FakeDisk disk;
    disk.digests = {{kOther + "/one.dll", A}, {kOther + "/two.dll", A}, {kOther + "/three.dll", A}};
    Manifest manifest(kCache);
    manifest.SetProgramPath(kProgram);
    // Elements named f are parsed as entries too, and remove='1' marks three.dll.
    ASSERT_TRUE(manifest.Parse("<orvo_manifest><files><f name='one.dll' hash='" + A + "'/><f name='two.dll' hash='" +
                               A + "'/><f name='three.dll' hash='" + A + "' remove='1'/></files></orvo_manifest>"));
    std::vector<CacheDecision> plan(3);
    for (size_t i = 0; i < 3; ++i) plan[i].index = i;
    plan[0].action = CacheAction::kKeep;
    plan[1].action = CacheAction::kFetch;
    plan[2].action = CacheAction::kRemove;
    const CachePlanner planner = disk.Planner();
    // With an empty other-cache path, nothing is looked up and the fetch stays a fetch.
    planner.PlanCopies(manifest, std::string(), &plan);
    EXPECT_EQ(plan[1].action, CacheAction::kFetch);
    EXPECT_TRUE(disk.asked.empty());
    // Although the disk holds A for all three files, only the kFetch entry two.dll is asked about,
    // and the kept and removed entries keep their actions.
    planner.PlanCopies(manifest, kOther, &plan);
    EXPECT_EQ(plan[0].action, CacheAction::kKeep);
    EXPECT_EQ(plan[1].action, CacheAction::kCopy);
    EXPECT_EQ(plan[2].action, CacheAction::kRemove);
    EXPECT_EQ(disk.asked, std::vector<std::string>{kOther + "/two.dll"});
    // Removals returns the indices of the entries marked for removal.
    EXPECT_EQ(CachePlanner::Removals(manifest), std::vector<size_t>{2});
}

TEST(CachePlannerTest, TheSelfEntryIsCurrentWhenTheRunningProgramMatches) {
    struct SelfCase {
        const char* what;
        std::vector<std::string> hashes;  // the running program first
        bool needed;
        bool rehashed;
    };
    const SelfCase cases[] = {
        {"running program matches, the cache copy differs", {A, B}, false, false},
        {"running program differs", {B, A}, true, false},
        {"running program's digest unknown", {"", A}, true, true},
    };
    for (const SelfCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDisk disk;
        disk.digests = {{kProgram, C}};
        Manifest manifest(kCache);
        manifest.SetProgramPath(kProgram);
        ASSERT_TRUE(manifest.Parse("<orvo_manifest><files><f name='bin/kelvor.exe' hash='" + A +
                                   "'/></files></orvo_manifest>"));
        // The self entry has two destinations: the running program first, then its cache copy.
        ManifestEntry& self = *manifest.FindSelfEntry();
        ASSERT_EQ(self.destinations.size(), 2u);
        self.destinationHashes = c.hashes;
        std::vector<std::string> rehashed;
        // With true, only the running program's digest counts. In the third row its empty digest
        // is asked of the disk, which answers C against A, so the entry is needed and rehashed
        // becomes {C, ""}.
        EXPECT_EQ(disk.Planner().NeedsFetching(self, true, &rehashed), c.needed);
        EXPECT_EQ(!rehashed.empty(), c.rehashed);
        if (c.rehashed) {
            EXPECT_EQ(rehashed, (std::vector<std::string>{C, ""}));
        }
        // Any other entry is judged at every destination.
        EXPECT_TRUE(disk.Planner().NeedsFetching(self, false, nullptr));
    }
}

}  // namespace
