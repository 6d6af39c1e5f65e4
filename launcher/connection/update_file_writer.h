// Writing cache files so that a file at its final name is always whole: the
// bytes go to a fresh temporary name in the same folder, which is renamed
// over the destination only once every byte is written. Any failure leaves
// the destination as it was and removes the temporary file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class WriteOutcome {
    kWritten,
    kCannotCreate,  // the folder, the temporary file or the final rename failed
    kWriteFailed,   // the first write failed
    kShortWrite,    // only part of the bytes could be written
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::kCannotCreate;
    size_t written = 0;
    bool ok() const { return outcome == WriteOutcome::kWritten; }
};

WriteResult CopyFileReplacing(const std::string& source, const std::string& target, unsigned mode = 0600);

// Creates the folder of `target` with its missing parents and a fresh,
// empty temporary file beside `target` (".<name>.part-<pid>-XXXXXX", so a
// later run can tell a dead run's leftovers from a live run's files).
// Returns the open descriptor and sets `*tempPath`; -1 on failure.
int CreateTempBeside(const std::string& target, std::string* tempPath);

// Removes, in `folder` and below (links are not followed), the temporary
// files of runs that are no longer alive. Returns how many were removed.
size_t RemoveLeftoverTemps(const std::string& folder);
