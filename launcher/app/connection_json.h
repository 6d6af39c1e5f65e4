// The JSON form of a ConnectionStore, without files: the reader behind
// ConnectionFiles::LoadFile and the writer behind ConnectionStoreToJson.
#pragma once

#include <string>

#include "launcher/app/connection_files.h"

class ConnectionStore;

// Fills the store from the text (up to its first NUL byte). Returns Loaded,
// Invalid (not JSON, or the root is not an object; the store is untouched)
// or Ambiguous (read, but a member given twice or a NUL byte means the file
// holds more than the store could write back).
ConnectionFileState ParseConnectionJson(const std::string& text, ConnectionStore* store);

// The JSON text of the store. False (and `text` untouched) for no store or
// when a password could not be encrypted: a password is never written in
// clear, and never silently dropped.
bool WriteConnectionJson(const ConnectionStore* store, bool encryptPasswords, std::string* text);
