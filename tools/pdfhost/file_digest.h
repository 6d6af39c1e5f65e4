// SHA-1 over pieces of files, read in blocks so that a file of any size
// costs one buffer of memory.
#pragma once

#include <cstdint>
#include <string>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace pdfhost {

class Sha1 {
public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;

    void Add(const void* data, size_t size);
    void Add(const std::string& bytes) { Add(bytes.data(), bytes.size()); }
    // The 20 bytes; the digest cannot be added to afterwards.
    std::string Finish();

private:
    EVP_MD_CTX* context_;
};

// Adds `length` bytes of `fd` from `offset`; false when they cannot all be read.
bool AddFileBytes(int fd, int64_t offset, int64_t length, Sha1* digest);

// Copies the first `length` bytes of `from` to the start of `to` (a new,
// empty file open for reading and writing, left positioned after them) and
// adds the bytes `to` then holds to the digest: what is digested is what
// was written.
bool CopyAndDigest(int from, int to, int64_t length, Sha1* digest);

}  // namespace pdfhost
