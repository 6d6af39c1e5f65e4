// The host's side of the login cipher (Blowfish-CBC, PKCS padding) and its
// MD5 digests, straight on the cryptographic library.
#pragma once

#include <cstddef>
#include <string>

namespace host_cipher {

// Loads the providers Blowfish needs; false when they are missing.
bool Init();

// Key of 16 and IV of 8 characters; false when the lengths are wrong.
bool SetKey(const std::string& key, const std::string& iv);

bool Encrypt(const std::string& plain, std::string* cipher);
bool Decrypt(const std::string& cipher, std::string* plain);

// 32 uppercase hexadecimal characters.
std::string Md5Hex(const std::string& bytes);
// "" when the file cannot be read.
std::string Md5HexOfFile(const std::string& path);

}  // namespace host_cipher

// An MD5 digest fed in pieces.
class HostMd5 {
public:
    HostMd5();
    ~HostMd5();
    HostMd5(const HostMd5&) = delete;
    HostMd5& operator=(const HostMd5&) = delete;
    void Update(const void* data, size_t size);
    std::string Hex();  // 32 uppercase characters; ends the digest

private:
    struct evp_md_ctx_st* context_;
};
