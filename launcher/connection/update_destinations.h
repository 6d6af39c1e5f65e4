// Which of a manifest entry's destinations the updater may write or delete.
//
// Names in a manifest come from the host: a destination made from "dest" (or
// from no dest) must stay inside the cache folder, and an absolute "dest", a
// ".." anywhere, or a symbolic link leading out of the cache is refused.
// Registry-named folders and registered class servers are the workstation's
// own settings and may lie elsewhere, but a registry reference that resolved
// to nothing (a bare "/name") is refused. The running program is never
// written or deleted; it is
// recognised by identity, so no link or other spelling reaches it.
#pragma once

#include <string>

struct ManifestEntry;

enum class DestinationVerdict { kAllowed, kRunningProgram, kRefused };

struct DestinationCheck {
    DestinationVerdict verdict = DestinationVerdict::kRefused;
    std::string reason;  // why it was refused
    bool allowed() const { return verdict == DestinationVerdict::kAllowed; }
};

DestinationCheck CheckDestination(const ManifestEntry& entry, const std::string& destination,
                                  const std::string& cacheFolder, const std::string& programPath);

// True when both paths name one file, judged by device and inode after
// following links; a path that names nothing is the same only as itself.
bool IsSameFile(const std::string& a, const std::string& b);

// True when `path` has a "." or ".." component, an empty name or a NUL.
bool HasUnsafeComponent(const std::string& path);

// True when `path` lies strictly inside `folder`, judged by the names and by
// where the deepest existing folder on the way really is.
bool IsInsideFolder(const std::string& path, const std::string& folder);
