// The JSON form of a ConnectionStore, without files: the reader behind
// ConnectionFiles::LoadFile and the writer behind ConnectionStoreToJson.
#pragma once

#include <string>
#include <vector>

#include "launcher/app/connection_files.h"

class ConnectionStore;

// Fills the store from the text (up to its first NUL byte). Returns Loaded,
// Invalid (not JSON, or the root is not an object; the store is untouched)
// or Ambiguous (read, but a member given twice or a NUL byte means the file
// holds more than the store could write back). The titles of profiles whose
// saved password could not be read go to `unreadablePasswords`, when given.
ConnectionFileState ParseConnectionJson(const std::string& text, ConnectionStore* store,
                                        std::vector<std::string>* unreadablePasswords = nullptr);

// The JSON text of the store. False (and `text` untouched) for no store or
// when a password could not be encrypted: a password is never written in
// clear, and never silently dropped.
bool WriteConnectionJson(const ConnectionStore* store, bool encryptPasswords, std::string* text);

// The same over the text of the file it replaces: what the store does not
// model is kept as it was (members, keys and elements the reader passes
// over, profiles without a title, earlier profiles of a repeated title), and
// so is every value that still reads as what the store holds, with its type
// (a true stays true, a saved password that could not be read stays as it
// was stored).
bool WriteConnectionJson(const ConnectionStore* store, bool encryptPasswords, const std::string& previousText,
                         std::string* text);
