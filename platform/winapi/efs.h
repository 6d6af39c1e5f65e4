// File-system encryption in place of the Windows file encryption (EFS).
//
// A file's or folder's state is the extended attribute "user.orvo.efs"
// ("1" = encrypted). When the file system refuses user extended attributes,
// the state is kept instead in a sidecar record under $ORVO_ROOT/efs/ keyed
// by device and inode, and the debugger output says so once per run.
// Symbolic links are never followed: a link itself cannot be encrypted.
//
// Test switches: ORVO_EFS_FAIL=1 makes every encryption fail (decryption
// still works); ORVO_EFS_NO_XATTR=1 keeps every state in the sidecar record.
#pragma once

#include <string>

namespace orvo::efs {

enum class Status {
    Encryptable,   // a plain file or folder that could be encrypted
    Encrypted,
    NotSupported,  // neither a regular file nor a folder (a link, a device, ...)
};

// False when the path does not exist or its state cannot be read.
bool GetStatus(const std::string& path, Status* status);

bool IsEncrypted(const std::string& path);

// Mark a file or folder encrypted / plain. False on failure; decrypting a
// plain entry succeeds.
bool Encrypt(const std::string& path);
bool Decrypt(const std::string& path);

}  // namespace orvo::efs
