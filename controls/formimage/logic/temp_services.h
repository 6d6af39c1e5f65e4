// The control's temporary folder and file names, and file removal.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace plenvo {

// The user's temporary folder, ending with its separator.
std::string TempDir();

// A new unique file name in `folder` (TempDir() when missing) beginning
// with `prefix` ("tmp" when missing); the empty file stays when `create`,
// else it is deleted again before the name is returned. The wait for the
// deletion is bounded: `yield` runs between checks, at most 100 times.
std::string TempFile(bool create, const std::optional<std::string>& prefix,
                     const std::optional<std::string>& folder, const std::function<void()>& yield = {});

// Deletes the file; every failure is swallowed and the answer is always
// false, as the page has always been told.
bool RemoveFile(const std::string& file);

// The temporary folder, and a unique name in it with the prefix "vbn"
// whose file is deleted again ("" when no name could be made).
std::string ApiTempPath();
std::string ApiTempFileName();

}  // namespace plenvo
