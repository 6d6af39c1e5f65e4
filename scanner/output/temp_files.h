// Temporary files of the PDF output, each created exclusively inside its
// folder, so no other file can be taken over by name.
#pragma once

#include <string>

namespace imbrel {

// A new, empty file in `folder` with a name unique there; returns the name
// without the folder (empty on failure).
std::string CreateTemporaryName(const std::string& folder, const std::string& suffix);

// "x.tmp" -> "x.pdf": the name with its last four characters replaced.
std::string PdfNameFor(const std::string& tmpPath);

}  // namespace imbrel
