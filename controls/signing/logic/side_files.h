// The files beside a document in the working folder that the word
// processor's macros and the control share, and the results file's reader.
#pragma once

#include <optional>
#include <string>

namespace nimbrex {

// The side file of `fileName` with extension `extension` (".tmp", ".cls",
// ".txt"): the file-name part lower-cased, every ".rtf" in it replaced by
// the extension, then upper-cased ("a.rtf" -> "A.TMP"); folders in front
// keep their spelling, as a case-sensitive file system needs. Nothing when
// the name holds no ".rtf" (in any case): the side file would be the
// document itself, which must never be truncated or deleted.
std::optional<std::string> SideFileName(const std::string& fileName, const std::string& extension);

// The user action: the results file's first line, at most 200 bytes, up to
// the first CR or LF; "" when the file cannot be read.
std::string ReadUserAction(const std::string& path);

// Line 1 the title, line 2 the toolbar code, each ended by CR LF.
std::string ResultsFileText(const std::string& title, const std::string& toolbarCode);

// The toolbar code: the item's own when set, else "4" for a "VIEW" action,
// else "Y".
std::string ToolbarCode(const std::string& itemToolbar, const std::string& docAction);

}  // namespace nimbrex
