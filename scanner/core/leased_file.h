// An opened document's file read where it lies, with no private copy made
// up front: a read lease has the kernel hold back anyone who opens the file
// for writing or truncates it until this process has copied it; the pages
// then read that copy. A save writes a new file and renames it over the
// old name, which leaves the leased file as it was.
#pragma once

#include <memory>

#include "scanner/core/stored_bytes.h"

namespace imbrel {

// The whole file behind `fd` (open read-only), which the object takes over
// and closes. Null, with `fd` still the caller's, when no lease can be had
// (the file is already open for writing, belongs to another user, or lies
// on a file system without leases): the caller copies the file then.
std::shared_ptr<const StoredBytes> LeasedFileBytes(int fd);

}  // namespace imbrel
