#include "tools/pdfhost/file_digest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files.h"

namespace pdfhost {
namespace {

constexpr size_t kBlock = 1 << 20;

// Reads up to `size` bytes at `offset`; the count read, -1 on an error.
ssize_t ReadAt(int fd, void* buffer, size_t size, int64_t offset) {
    for (;;) {
        const ssize_t n = pread(fd, buffer, size, offset);
        if (n >= 0 || errno != EINTR) return n;
    }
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

}  // namespace pdfhost
