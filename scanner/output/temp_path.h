// The folder the PDF output writes into, made level by level.
#pragma once

#include <string>

namespace imbrel {

// FindTempPath: with USERPROFILE, a host name and a ubl value,
// <profile>/orvo/<host>/<ubl>/XTD; otherwise <document folder>/XTD, or
// C:\Orvo\XTD (mapped) without a document folder. A host name or ubl value
// that is not one plain folder name is not used as one.
std::string FindTempPath();

// Creates the folder (0700, marked encrypted) when nothing is there yet;
// an existing one is left as it is. False when making it failed.
bool CreateTempDirectory(const std::string& path);

}  // namespace imbrel
