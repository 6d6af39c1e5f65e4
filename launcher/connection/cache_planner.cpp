/*
 * Decides per manifest entry whether the cached files are current. It compares the manifest hash
 * with the recorded destination hashes and, where needed, with fresh digests. Plan runs in two
 * passes. The first classifies entries without reading files and gathers every path to digest into
 * one list, with each entry's start offset. After one Digests call, the second pass turns the
 * results into decisions. PlanCopies refines Plan's output, and NeedsFetching answers the same
 * question for a single entry.
 */
#include "launcher/connection/cache_planner.h"

#include "launcher/connection/manifest.h"
#include "launcher/connection/md5.h"
#include "launcher/connection/update_destinations.h"
#include "launcher/connection/update_hashing.h"

namespace {

// ".7z" may appear anywhere in the first destination, not only at its end.
bool IsArchiveWithInternalHash(const ManifestEntry& entry) {
    return !entry.destinations.empty() && entry.destinations[0].find(".7z") != std::string::npos &&
           !entry.internalHash.empty();
}

// A missing file gives an empty digest, which never matches, even against an empty expected hash.
bool Matches(const std::string& digest, const std::string& expected) {
    return !digest.empty() && wxMD5::SameDigest(digest, expected);
}

std::string AfterLastSlash(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

CachePlanner::CachePlanner(DigestFilesFn digests) : digests_(std::move(digests)) {}

std::vector<std::string> CachePlanner::Digests(const std::vector<std::string>& paths) const {
    if (paths.empty()) return {};
    // The resize keeps one digest per path even if the given function returns fewer (padded with
    // "") or more, so callers can index by position.
    std::vector<std::string> digests = digests_ ? digests_(paths) : DigestFiles(paths);
    digests.resize(paths.size());
    return digests;
}

std::string CachePlanner::UnpackedPath(std::string archive) {
    // The search resumes at the same offset because the erase shifted the text: "a.7z.7z" becomes
    // "a", and "x.7z.bin" becomes "x.bin".
    for (size_t at = archive.find(".7z"); at != std::string::npos; at = archive.find(".7z", at)) archive.erase(at, 3);
    return archive;
}

bool CachePlanner::NeedsFetching(const ManifestEntry& entry, bool isSelf, std::vector<std::string>* rehashed) const {
    if (entry.hash.empty() || entry.destinations.empty()) return false;
    for (size_t i = 0; i < entry.destinations.size(); ++i) {
        const std::string known = i < entry.destinationHashes.size() ? entry.destinationHashes[i] : std::string();
        if (known.empty()) {
            // All destinations are digested again, not only the one with the empty hash.
            if (rehashed) *rehashed = Digests(entry.destinations);
            return true;
        }
        if (!wxMD5::SameDigest(entry.hash, known)) return true;
        // For the self entry the first matching destination settles it as current, so the archive
        // check is never reached.
        if (isSelf) return false;
    }
    if (!IsArchiveWithInternalHash(entry)) return false;
    return !Matches(Digests({UnpackedPath(entry.destinations[0])})[0], entry.internalHash);
}

std::vector<size_t> CachePlanner::Removals(const Manifest& manifest) {
    std::vector<size_t> removals;
    for (size_t i = 0; i < manifest.GetCount(); ++i) {
        if (manifest.GetEntry(i)->remove) removals.push_back(i);
    }
    return removals;
}

std::vector<CacheDecision> CachePlanner::Plan(const Manifest& manifest) const {
    const ManifestEntry* self = manifest.FindSelfEntry();
    // First, without reading a file, what each answer depends on; then every
    // digest needed, in one batch; then the answers in manifest order,
    // exactly as a one-by-one walk would give them.
    enum class Need { kNo, kYes, kRehash, kInternal };
    std::vector<CacheDecision> decisions(manifest.GetCount());
    std::vector<Need> needs(manifest.GetCount(), Need::kNo);
    std::vector<size_t> firstPath(manifest.GetCount(), 0);
    std::vector<std::string> paths;
    for (size_t i = 0; i < manifest.GetCount(); ++i) {
        const ManifestEntry& entry = *manifest.GetEntry(i);
        decisions[i].index = i;
        if (entry.remove) {
            decisions[i].action = CacheAction::kRemove;
            continue;
        }
        // The self entry, and entries without a hash or destinations, stay kKeep.
        if (&entry == self || entry.hash.empty() || entry.destinations.empty()) continue;
        Need need = Need::kNo;
        // The walk stops at the first destination that decides, in the same order as
        // NeedsFetching. An empty hash before a differing one therefore gives kRehash.
        for (size_t d = 0; d < entry.destinations.size() && need == Need::kNo; ++d) {
            const std::string known = d < entry.destinationHashes.size() ? entry.destinationHashes[d] : "";
            if (known.empty()) {
                need = Need::kRehash;
            } else if (!wxMD5::SameDigest(entry.hash, known)) {
                need = Need::kYes;
            }
        }
        // The unpacked file of an archive is checked only when every destination matched.
        if (need == Need::kNo && IsArchiveWithInternalHash(entry)) need = Need::kInternal;
        needs[i] = need;
        // Example: entry 0 is kRehash with two destinations and takes paths 0 and 1; a later
        // kInternal entry then gets firstPath 2 and one slot.
        firstPath[i] = paths.size();
        if (need == Need::kRehash) {
            paths.insert(paths.end(), entry.destinations.begin(), entry.destinations.end());
        } else if (need == Need::kInternal) {
            paths.push_back(UnpackedPath(entry.destinations[0]));
        }
    }
    const std::vector<std::string> digests = Digests(paths);
    for (size_t i = 0; i < manifest.GetCount(); ++i) {
        const ManifestEntry& entry = *manifest.GetEntry(i);
        CacheDecision& decision = decisions[i];
        switch (needs[i]) {
            case Need::kNo:
                break;
            case Need::kYes:
                decision.action = CacheAction::kFetch;
                break;
            case Need::kRehash:
                decision.action = CacheAction::kFetch;
                decision.rehashed = true;
                // This copies the entry's own slice of the batch, one digest per destination, into
                // the decision.
                decision.destinationHashes.assign(digests.begin() + firstPath[i],
                                                  digests.begin() + firstPath[i] + entry.destinations.size());
                break;
            case Need::kInternal:
                // A missing or different unpacked file means fetching; a match leaves kKeep.
                if (!Matches(digests[firstPath[i]], entry.internalHash)) decision.action = CacheAction::kFetch;
                break;
        }
    }
    return decisions;
}

void CachePlanner::PlanCopies(const Manifest& manifest, const std::string& otherCache,
                              std::vector<CacheDecision>* decisions) const {
    // Without another cache or a decision list nothing changes.
    if (otherCache.empty() || !decisions) return;
    const ManifestEntry* self = manifest.FindSelfEntry();
    std::vector<CacheDecision*> candidates;
    std::vector<std::string> paths;
    for (CacheDecision& decision : *decisions) {
        if (decision.action != CacheAction::kFetch) continue;
        const ManifestEntry& entry = *manifest.GetEntry(decision.index);
        if (&entry == self || entry.hash.empty()) continue;
        // An absolute dest is never looked for in the other cache.
        if (!entry.dest.empty() && entry.dest[0] == '/') continue;
        const std::string dest = entry.dest.rfind("./", 0) == 0 ? entry.dest.substr(2) : entry.dest;
        // Example with cache "/c": name "res/a.bin" and no dest gives "/c/a.bin"; dest "./data"
        // gives "/c/data/" plus FileName().
        const std::string path = entry.dest.empty() ? otherCache + "/" + AfterLastSlash(entry.name)
                                                    : otherCache + "/" + dest + "/" + entry.FileName();
        // Only paths IsInsideFolder accepts for the other cache are digested.
        if (!IsInsideFolder(path, otherCache)) continue;
        candidates.push_back(&decision);
        paths.push_back(path);
    }
    const std::vector<std::string> digests = Digests(paths);
    for (size_t c = 0; c < candidates.size(); ++c) {
        // A missing copy gives "" and stays kFetch; a copy with the manifest digest becomes kCopy
        // from that path.
        if (!Matches(digests[c], manifest.GetEntry(candidates[c]->index)->hash)) continue;
        candidates[c]->action = CacheAction::kCopy;
        candidates[c]->source = paths[c];
    }
}
