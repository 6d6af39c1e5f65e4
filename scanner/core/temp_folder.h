// The folder the PDF output writes into (CImbrelView::FindTempPath) and
// its creation (CImbrelView::CreateTempDirectory).
#pragma once

#include <string>

namespace imbrel {

// A host name or ubl value is used as a folder name only when it is one
// plain name: no separator, no "..", no NUL.
bool IsSafeFolderName(const std::string& name);

// <profile>/orvo/<host>/<ubl>/XTD when both names are given (and safe), the
// profile being USERPROFILE or, unset, the home folder; else
// <document folder>/XTD; else C:\Orvo\XTD.
// Creates the levels and returns the XTD folder.
std::string FindTempPath();

// Creates the folder (0700) and marks it encrypted when nothing exists at
// the path; an existing folder is left as it is. False on a failure.
bool CreateTempDirectory(const std::string& path);

}  // namespace imbrel
