/*
 * Decides whether the updater may write or delete a destination path. CheckDestination first
 * recognises the running program by file identity. It then refuses relative paths and unsafe
 * components. Entries with a regdest or uid pass unless they lie directly under the root.
 * Everything else must lie inside the cache folder. IsInsideFolder checks the names first, then
 * resolves the deepest existing ancestor, so a link inside the cache cannot lead a write outside
 * it.
 */
#include "launcher/connection/update_destinations.h"

#include <sys/stat.h>

#include <cstdlib>

#include "launcher/connection/manifest.h"
#include "launcher/connection/update_file_writer.h"
#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"

namespace {

std::string RealPath(const std::string& path) {
    // With a null buffer realpath allocates the result, which is freed here; an empty string means
    // the path could not be resolved.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return std::string();
    std::string text(resolved);
    std::free(resolved);
    return text;
}

bool StartsWithFolder(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.size() > 1 && path[0] == '/';
    // The prefix must be followed by '/' and at least one more character: "/cache/a" is inside
    // "/cache", but "/cache2/a" and "/cache/" are not.
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

DestinationCheck Refuse(const std::string& reason) {
    DestinationCheck check;
    check.reason = reason;
    return check;
}

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat first {}, second {};
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool HasUnsafeComponent(const std::string& path) {
    if (path.find('\0') != std::string::npos) return true;
    // A leading slash is skipped so an absolute path does not yield an empty first part.
    size_t start = path.empty() || path[0] != '/' ? 0 : 1;
    // The `<=` also checks the part after the last slash: "/a/" ends with an empty part and is
    // unsafe, as are "/" and "".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return true;
        start = end + 1;
    }
    return false;
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    const std::string base = WithoutTrailingSlash(folder);
    if (HasUnsafeComponent(path) || !StartsWithFolder(path, base)) return false;
    // A link inside the cache may lead elsewhere: the deepest folder on the
    // way that exists must really be inside (or be) the cache folder.
    std::string existing = orvo::files::FolderOf(path);
    while (existing.size() > base.size() && !orvo::files::Exists(existing)) existing = orvo::files::FolderOf(existing);
    // Nothing below the cache exists yet, so no link can redirect the path, and the name check
    // already passed.
    if (existing.size() <= base.size()) return true;  // nothing below the cache exists yet
    const std::string realBase = RealPath(base);
    const std::string realExisting = RealPath(existing);
    if (realBase.empty() || realExisting.empty()) return false;
    return realExisting == realBase || StartsWithFolder(realExisting, realBase);
}

DestinationCheck CheckDestination(const ManifestEntry& entry, const std::string& destination,
                                  const std::string& cacheFolder, const std::string& programPath) {
    // This is checked before every path rule, so the running program gets its own verdict even
    // under a spelling that would otherwise be refused.
    if (!programPath.empty() && IsSameFile(destination, programPath)) {
        DestinationCheck check;
        check.verdict = DestinationVerdict::kRunningProgram;
        return check;
    }
    if (destination.empty() || destination[0] != '/') return Refuse("not a full path");
    if (HasUnsafeComponent(destination)) return Refuse("unsafe path component");
    if (!entry.regdest.empty() || !entry.uid.empty()) {
        if (orvo::files::FolderOf(destination) == "/") return Refuse("registry destination not resolved");
        return DestinationCheck{DestinationVerdict::kAllowed, std::string()};
    }
    // An absolute dest is refused even when the resulting destination happens to lie inside the
    // cache.
    if (!entry.dest.empty() && entry.dest[0] == '/') return Refuse("absolute destination");
    if (!IsInsideFolder(destination, cacheFolder)) return Refuse("outside the cache");
    return DestinationCheck{DestinationVerdict::kAllowed, std::string()};
}
