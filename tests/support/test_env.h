// Every test runs against fresh folders: ORVO_ROOT, HOME and USERPROFILE
// point into a temporary folder of its own, so no test touches the
// machine's real state and tests can run in parallel.
#pragma once

#include <string>
#include <vector>

namespace orvo::test {

// Makes a fresh temporary folder and points ORVO_ROOT, HOME, USERPROFILE
// and XDG_DATA_HOME into it; clears the message-box and debug switches.
// Returns the folder. Every folder made so is removed when the process
// exits, whatever the tests' outcome; one of a process that was killed or
// crashed is removed by the next test process (SweepAbandonedRoots).
std::string ResetTestEnvironment();

// Later ResetTestEnvironment calls make their folders inside `folder`. A
// death test's child uses its parent's folder: it runs the set-up again and
// then dies without clean-up, and the parent removes what is inside.
void MakeFoldersInside(const std::string& folder);

// Removes the folders that test processes made in `base` and could not
// remove because they ended early (killed at a time-out, crashed): each
// folder is locked by its process while that lives. A process sweeps its
// base once, before its first folder; unmarked folders are left alone.
void SweepAbandonedRoots(const std::string& base);

// The folder of the last ResetTestEnvironment.
const std::string& TestRoot();

// A fresh, empty folder under TestRoot().
std::string MakeTempFolder(const std::string& hint = "t");

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// A file of `bytes` pseudo-random bytes, the same for every run (benchmarks).
bool WriteRandomFile(const std::string& path, long long bytes);

// Runs a program (argv, no shell); returns its exit status, stdout in *out.
int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr,
               const std::string& input = std::string());

}  // namespace orvo::test
