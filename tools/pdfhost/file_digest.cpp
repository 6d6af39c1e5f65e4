#include "tools/pdfhost/file_digest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <vector>

#include "platform/helpers/files.h"

namespace pdfhost {
namespace {

// Small enough to stay in the cache and to cost few page faults on first
// touch, large enough that a read costs little beside the digest.
constexpr size_t kBlock = 128 << 10;

// Reads up to `size` bytes at `offset`; the count read, -1 on an error.
ssize_t ReadAt(int fd, void* buffer, size_t size, int64_t offset) {
    for (;;) {
        const ssize_t n = pread(fd, buffer, size, offset);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool CopyThroughBuffer(int from, int to, int64_t length, Sha1* digest) {
    std::vector<char> buffer(kBlock);
    int64_t offset = 0;
    while (offset < length) {
        const ssize_t n = ReadAt(from, buffer.data(), static_cast<size_t>(std::min<int64_t>(length - offset, kBlock)),
                                 offset);
        if (n <= 0) return false;
        digest->Add(buffer.data(), static_cast<size_t>(n));
        if (!orvo::files::WriteAll(to, buffer.data(), static_cast<size_t>(n))) return false;
        offset += n;
    }
    return true;
}

}  // namespace

Sha1::Sha1() : context_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context_, EVP_sha1(), nullptr); }

Sha1::~Sha1() { EVP_MD_CTX_free(context_); }

void Sha1::Add(const void* data, size_t size) { EVP_DigestUpdate(context_, data, size); }

std::string Sha1::Finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context_, digest, &size);
    return std::string(reinterpret_cast<char*>(digest), size);
}

bool AddFileBytes(int fd, int64_t offset, int64_t length, Sha1* digest) {
    std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(length, kBlock)) + 1);
    while (length > 0) {
        const ssize_t n = ReadAt(fd, buffer.data(), static_cast<size_t>(std::min<int64_t>(length, kBlock)), offset);
        if (n <= 0) return false;
        digest->Add(buffer.data(), static_cast<size_t>(n));
        offset += n;
        length -= n;
    }
    return true;
}

bool CopyAndDigest(int from, int to, int64_t length, Sha1* digest) {
    // The kernel copies without passing the bytes through this process (as
    // cp does); the copy is then read back once for the digest. Where it
    // cannot (another file system, an old kernel), the bytes go through a
    // buffer and the digest on the way.
    loff_t in = 0;
    while (in < length) {
        const ssize_t n = copy_file_range(from, &in, to, nullptr, static_cast<size_t>(length - in), 0);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (in == 0 && n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            return CopyThroughBuffer(from, to, length, digest);
        }
        return false;
    }
    return AddFileBytes(to, 0, length, digest);
}

}  // namespace pdfhost
