/*
 * Turns the control's folder and file texts into file-system paths and keeps page-given names
 * inside the working folder. PathInWorkFolder joins the name, maps drive texts, then resolves both
 * the working folder and the deepest existing folder on the candidate's way with realpath and
 * compares them.
 */
#include "controls/signing/logic/folder_paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"

namespace nimbrex {

namespace {

bool IsDrivePath(const std::string& text) {
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// "" when the path cannot be resolved (errno tells why).
std::string RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string text = resolved;
    std::free(resolved);
    return text;
}

}  // namespace

std::string FileSystemPath(const std::string& text) {
    return IsDrivePath(text) ? orvo::paths::MapWindowsPath(text) : text;
}

std::string JoinName(const std::string& folder, const std::string& name) { return folder + "/" + name; }

std::optional<std::string> PathInWorkFolder(const std::string& workFolder, const std::string& name,
                                            bool linkItself) {
    if (!orvo::paths::IsContainedRelativePath(name)) return std::nullopt;
    const std::string path = FileSystemPath(JoinName(workFolder, name));
    const std::string root = RealPath(FileSystemPath(workFolder));
    if (root.empty()) return std::nullopt;
    // The deepest folder on the way that exists must lie in the working folder.
    std::string folder = orvo::files::FolderOf(path);
    std::string real = RealPath(folder);
    // Folders that do not exist yet are climbed past, so a file about to be created still gets
    // checked. Any other realpath error leaves `real` empty, which the check below refuses.
    while (real.empty() && errno == ENOENT && folder.size() > 1) {
        folder = orvo::files::FolderOf(folder);
        real = RealPath(folder);
    }
    // The prefix includes the trailing "/", so with root "/w" a folder "/w/a" passes but "/work"
    // does not.
    if (real != root && real.compare(0, root.size() + 1, root + "/") != 0) return std::nullopt;
    struct stat st {};
    // lstat does not follow the last part of the name, so a link is seen as a link.
    if (!linkItself && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return std::nullopt;
    return path;
}

}  // namespace nimbrex
