// What the resource updater does with each manifest entry, decided from
// digests alone: keep the cached copy, copy it from another cache, fetch it
// from the host, or remove it. It reads no file itself (the digests come
// from a function it is given) and touches nothing, so every rule can be
// tried without a disk or a socket; the updater carries the plan out.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class Manifest;
struct ManifestEntry;

enum class CacheAction {
    kKeep,    // current, or nothing to do (no hash, no destinations, the self entry)
    kCopy,    // a copy with the manifest's digest lies in another cache
    kFetch,   // missing or different: request it from the host
    kRemove,  // marked for removal: its destinations go
};

struct CacheDecision {
    size_t index = 0;  // of the entry in the manifest
    CacheAction action = CacheAction::kKeep;
    std::string source;  // kCopy: the file in the other cache
    // Set when a destination hash was empty: the entry's destination hashes
    // as they are now (the updater keeps them).
    bool rehashed = false;
    std::vector<std::string> destinationHashes;
};

class CachePlanner {
public:
    // Digests of many files at once, in input order ("" for a missing file).
    using DigestFilesFn = std::function<std::vector<std::string>(const std::vector<std::string>&)>;

    // Without a function: the files' MD5, read in parallel.
    explicit CachePlanner(DigestFilesFn digests = {});

    // One decision per entry, in manifest order: kRemove for entries marked
    // for removal, kFetch for those whose destinations differ from the
    // manifest hash (or, for a ".7z" archive with an internal hash, whose
    // unpacked file does), kKeep for the rest and for the self entry, which
    // only the self update fetches.
    std::vector<CacheDecision> Plan(const Manifest& manifest) const;

    // Turns kFetch into kCopy where `otherCache` holds the entry's file with
    // the manifest's digest: "<cache>/<name after its last '/'>" without a
    // dest, "<cache>/<dest without './'>/<file name>" with a relative dest,
    // nothing with an absolute dest or a path that leaves the cache.
    void PlanCopies(const Manifest& manifest, const std::string& otherCache,
                    std::vector<CacheDecision>* decisions) const;

    // The entries marked for removal, in manifest order (no file is read).
    static std::vector<size_t> Removals(const Manifest& manifest);

    // Whether one entry needs fetching (used for the self entry): false
    // without hash or destinations; true at the first destination whose hash
    // is empty or differs; for the self entry false at the first that
    // matches; then the ".7z" rule above. `rehashed` receives the
    // destination hashes when an empty one made them be taken again.
    bool NeedsFetching(const ManifestEntry& entry, bool isSelf, std::vector<std::string>* rehashed) const;

    // The unpacked file of an archive: the path with every ".7z" removed.
    static std::string UnpackedPath(std::string archive);

private:
    std::vector<std::string> Digests(const std::vector<std::string>& paths) const;

    DigestFilesFn digests_;
};
