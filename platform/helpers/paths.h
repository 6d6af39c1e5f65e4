// Where files live on this platform: the drive-letter paths that the system
// names, the per-user and machine-wide data folders, and the running program.
#pragma once

#include <string>

#include "platform/helpers/files.h"

namespace orvo::paths {

// $ORVO_ROOT, else ${XDG_DATA_HOME:-$HOME/.local/share}/orvo-system. No trailing "/".
std::string Root();

// "C:\Orvo\x" -> $ORVO_ROOT/drives/c/orvo/x. Folder names are folded to lower
// case so "C:\Orvo" and "C:\orvo" are one folder; "\" becomes "/". A path with
// no drive letter only has its separators turned. The file name is folded
// too (it cannot be told from a folder name), so every spelling of one
// Windows path is one file here.
std::string MapWindowsPath(const std::string& windowsPath);

// The drive a mapped path lies on: "C" for $ORVO_ROOT/drives/c/..., "" for a
// path outside the drive folders.
std::string DriveOfMappedPath(const std::string& path);

// The home folder: $HOME, else the password database entry.
std::string HomeFolder();

// USERPROFILE when it names an existing folder, else the home folder.
std::string ProfileFolder();

// PROGRAMDATA, else ALLUSERSPROFILE, else $ORVO_ROOT/drives/c/programdata.
std::string ProgramDataFolder();

// Full path of the running executable (/proc/self/exe).
std::string ExecutablePath();

// Joins with exactly one "/" between the two.
std::string Join(const std::string& a, const std::string& b);

// The file helpers, under the names older callers use.
using files::MakeFolders;
using files::ReadFile;
using files::WriteFileAtomic;

// True when a name coming from outside (host, manifest, page) is one plain
// file name: not empty, no "/" or "\", not "." or "..", no NUL.
bool IsPlainFileName(const std::string& name);

// True when a relative path stays inside its folder: not absolute, no drive
// letter, no ".." component, no NUL.
bool IsContainedRelativePath(const std::string& relative);

}  // namespace orvo::paths
