/*
 * Records an encrypted flag for each regular file or folder, leaving the file's bytes untouched.
 * The flag is kept in the user.orvo.efs extended attribute. It is kept in a marker file under the
 * root's efs folder when the file system refuses user attributes or ORVO_EFS_NO_XATTR=1 forces it.
 * GetStatus and Set both lstat the path first, so links and special files are never marked. They
 * try the attribute and fall back to the sidecar only on ENOTSUP or EOPNOTSUPP. Encrypt and
 * Decrypt share Set, and ORVO_EFS_FAIL blocks only Encrypt.
 */
#include "platform/winapi/efs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/winapi/debug_output.h"
#include "platform/helpers/paths.h"

namespace orvo::efs {

namespace {

constexpr const char* kAttribute = "user.orvo.efs";

// Only the exact value "1" turns a switch on; "true" or "yes" does not.
bool SwitchOn(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

bool Lstat(const std::string& path, struct stat* st) { return !path.empty() && lstat(path.c_str(), st) == 0; }

bool Encryptable(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

bool XattrRefused(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// --- sidecar record: one marker file per encrypted inode --------------------

std::string SidecarFolder() { return paths::Join(paths::Root(), "efs"); }

// The record is named "dev-ino" in decimal, so a renamed or hard-linked file keeps its record.
std::string SidecarPath(const struct stat& st) {
    return paths::Join(SidecarFolder(), std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
                                            std::to_string(static_cast<unsigned long long>(st.st_ino)));
}

// The marker holds the inode's change-of-birth stamp so that a record left by
// a deleted file does not mark a new file that got the same inode.
std::string Stamp(const std::string& path) {
    struct statx sx {};
    // The birth time is asked for, but it is used only when stx_mask says the file system filled
    // it in.
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        return std::to_string(sx.stx_btime.tv_sec) + "." + std::to_string(sx.stx_btime.tv_nsec);
    return "-";
}

void SayOnce(const std::string& path) {
    static std::atomic<bool> said{false};
    // exchange makes the note appear once per process, even when several threads arrive together.
    if (said.exchange(true)) return;
    debug::Output("EFS: the file system of " + path +
                  " refuses user extended attributes; encryption state kept in " + SidecarFolder() + "\n");
}

bool SidecarIsEncrypted(const std::string& path, const struct stat& st) {
    std::string stored;
    // A missing or unreadable marker means plain.
    if (!paths::ReadFile(SidecarPath(st), &stored)) return false;
    return stored == Stamp(path);
}

bool SidecarSet(const std::string& path, const struct stat& st, bool encrypted) {
    SayOnce(path);
    std::string marker = SidecarPath(st);
    // Clearing a record that was never written still succeeds.
    if (!encrypted) return unlink(marker.c_str()) == 0 || errno == ENOENT;
    if (!paths::MakeFolders(SidecarFolder(), 0700)) return false;
    return paths::WriteFileAtomic(marker, Stamp(path), 0600);
}

bool ForceSidecar() { return SwitchOn("ORVO_EFS_NO_XATTR"); }

// --- extended attribute -----------------------------------------------------

// 1 encrypted, 0 plain, -1 the file system refuses user attributes, -2 error.
int ReadAttribute(const std::string& path) {
    char value[8] = {};
    ssize_t n = lgetxattr(path.c_str(), kAttribute, value, sizeof(value));
    // Any value other than the single byte '1' reads as plain. A value longer than the eight-byte
    // buffer makes lgetxattr fail with ERANGE, which ends in -2.
    if (n >= 0) return (n == 1 && value[0] == '1') ? 1 : 0;
    if (errno == ENODATA) return 0;
    if (XattrRefused(errno)) return -1;
    return -2;
}

bool Set(const std::string& path, bool encrypted) {
    struct stat st {};
    if (!Lstat(path, &st) || !Encryptable(st)) return false;
    if (!ForceSidecar()) {
        int rc = encrypted ? lsetxattr(path.c_str(), kAttribute, "1", 1, 0) : lremovexattr(path.c_str(), kAttribute);
        // Removing an attribute that is absent counts as success, so decrypting a plain entry
        // works.
        if (rc == 0 || (!encrypted && errno == ENODATA)) return true;
        // Only a refusal of user attributes falls through to the sidecar; any other error, such as
        // EPERM, is a failure.
        if (!XattrRefused(errno)) return false;
    }
    return SidecarSet(path, st, encrypted);
}

}  // namespace

bool GetStatus(const std::string& path, Status* status) {
    struct stat st {};
    if (!Lstat(path, &st)) return false;
    // NotSupported is a successful answer, not a failure.
    if (!Encryptable(st)) {
        *status = Status::NotSupported;
        return true;
    }
    // -1, from either the switch or the file system, sends the read to the sidecar record.
    int state = ForceSidecar() ? -1 : ReadAttribute(path);
    if (state == -2) return false;
    if (state == -1) state = SidecarIsEncrypted(path, st) ? 1 : 0;
    *status = state == 1 ? Status::Encrypted : Status::Encryptable;
    return true;
}

bool IsEncrypted(const std::string& path) {
    Status status;
    return GetStatus(path, &status) && status == Status::Encrypted;
}

bool Encrypt(const std::string& path) {
    if (SwitchOn("ORVO_EFS_FAIL")) return false;
    return Set(path, true);
}

bool Decrypt(const std::string& path) { return Set(path, false); }

}  // namespace orvo::efs
