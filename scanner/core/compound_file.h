// Structured-storage (compound) files through libgsf: the document stream
// lives in the stream "Contents".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "scanner/core/archive.h"
#include "scanner/core/stored_bytes.h"

namespace imbrel {

extern const char kCompoundSignature[8];  // D0 CF 11 E0 A1 B1 1A E1

bool HasCompoundSignature(const std::string& firstBytes);

// The stream `name` of the compound file behind `fd` (taken over and closed
// with the object), read on demand. Null with *error when the file is no
// compound file or has no such stream.
std::shared_ptr<const StoredBytes> OpenCompoundStream(int fd, const std::string& name, std::string* error = nullptr);

// A compound file holding one stream `name`, written into `fd` (which stays
// open) while `write` produces the stream. False when either failed.
bool WriteCompoundFile(int fd, const std::string& name, const std::function<bool(ArchiveWriter&)>& write);

}  // namespace imbrel
