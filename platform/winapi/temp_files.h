// The temporary folder and unique temporary file names, Windows style:
// <folder><prefix (3 characters at most)><hex number>.tmp, the file created
// exclusively so that threads and processes never share a name.
#pragma once

#include <cstdint>
#include <string>

namespace orvo::temp {

// TMP, else TEMP, else TMPDIR (the first that names an existing folder),
// else "/tmp"; always ending in "/".
std::string TempFolder();

// Forms "<folder><prefix><HEX>.tmp" in *name ("/" added after the folder when
// it ends in neither "/" nor "\"; the folder may be a Windows path, it is
// mapped for the file system). unique == 0: tries numbers from a random start
// until a new empty file could be created (O_CREAT|O_EXCL) and returns that
// number. unique != 0: only forms the name (its low 16 bits) and returns
// unique. Returns 0, *name empty, when no file could be created.
uint32_t GetTempFileName(const std::string& folder, const std::string& prefix, uint32_t unique, std::string* name);

}  // namespace orvo::temp
