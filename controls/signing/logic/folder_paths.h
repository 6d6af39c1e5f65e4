// Folder and file texts of the control. Texts keep the form they were given
// in (a drive path such as "D:\Work" is shown as such); the file system sees
// drive paths through the mapped drives and everything else as it is.
// Names join with "/"; "\" is never read as "/".
#pragma once

#include <optional>
#include <string>

namespace nimbrex {

// The file-system path of a folder or file text: drive paths mapped.
std::string FileSystemPath(const std::string& text);

// `folder` + "/" + `name`.
std::string JoinName(const std::string& folder, const std::string& name);

// The file-system path of a file the page names in the working folder, or
// nothing when it would lead out of it: a name that is not a contained
// relative path (orvo::paths::IsContainedRelativePath: empty, absolute, a
// drive name, a ".." part), a folder on the way that is a link to somewhere
// outside, or a name that is itself a symbolic link (unless `linkItself`:
// the link is what is meant, as when it is removed).
std::optional<std::string> PathInWorkFolder(const std::string& workFolder, const std::string& name,
                                            bool linkItself = false);

}  // namespace nimbrex
