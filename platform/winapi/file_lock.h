// Advisory locks in place of the Windows share modes. A program that holds
// a document open for writing (the word-processor stand-in) takes a write
// lock on the whole file; a reader that must not read it meanwhile asks
// CanOpenForReading, which fails while any such lock is held, just as
// opening a file that another program holds fails on Windows. The locks are
// open-file-description locks, so they hold between threads and processes
// alike.
#pragma once

#include <string>

namespace orvo::files {

// True when the file exists, can be opened for reading, and nobody holds a
// write lock on it.
bool CanOpenForReading(const std::string& path);

// Opens the file for reading and writing and takes a write lock on all of
// it; -1 when it cannot be opened or someone else holds a lock. Closing
// the descriptor releases the lock.
int OpenWithWriteLock(const std::string& path);

}  // namespace orvo::files
