/*
 * Wraps OpenSSL for the host's login cipher and its MD5 digests. SetKey stores a 16-byte key and
 * an 8-byte IV in file-level state, and Run reads that state on every Encrypt or Decrypt, so
 * SetKey must succeed before either is called. Init must also load the legacy provider first, or
 * the Blowfish-CBC fetch fails. Each Run builds and frees its own cipher context, so calls share
 * only the key and IV. The MD5 helpers digest a string, a file read in 64 KiB blocks, or pieces
 * fed to HostMd5, and all three pass the raw digest to the text helper's Hex.
 */
#include "host_cipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/helpers/text.h"

namespace host_cipher {
namespace {

// Set only by SetKey, and both stay empty until a successful call, which makes Run refuse.
std::string g_key;
std::string g_iv;

bool Run(bool encrypt, const std::string& in, std::string* out) {
    // This repeats SetKey's length check so that a Run before any SetKey fails while both strings
    // are still empty.
    if (g_key.size() != 16 || g_iv.size() != 8) return false;
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // From here on, any failure only clears ok. Short-circuiting skips the later steps, and the
    // frees below still run.
    bool ok = cipher && ctx &&
              EVP_CipherInit_ex2(ctx, cipher, reinterpret_cast<const unsigned char*>(g_key.data()),
                                 reinterpret_cast<const unsigned char*>(g_iv.data()), encrypt ? 1 : 0, nullptr) == 1;
    // One block of headroom beyond the input covers the padding block that CBC adds on encryption.
    // Blowfish blocks are 8 bytes, so 13 input bytes encrypt to 16 and 16 bytes encrypt to 24.
    std::vector<unsigned char> buffer(in.size() + 16);
    int length = 0;
    int final = 0;
    ok = ok && EVP_CipherUpdate(ctx, buffer.data(), &length, reinterpret_cast<const unsigned char*>(in.data()),
                                static_cast<int>(in.size())) == 1;
    // Final writes the padding block on encryption and checks and strips the padding on
    // decryption. A bad pad makes it fail, and out is left untouched.
    ok = ok && EVP_CipherFinal_ex(ctx, buffer.data() + length, &final) == 1;
    if (ok) out->assign(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(length + final));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    return ok;
}

}  // namespace

// Blowfish lives in the legacy provider. Loading any provider explicitly stops OpenSSL from
// loading the default one by itself, so the default provider is loaded as well for MD5.
bool Init() {
    return OSSL_PROVIDER_load(nullptr, "legacy") != nullptr && OSSL_PROVIDER_load(nullptr, "default") != nullptr;
}

bool SetKey(const std::string& key, const std::string& iv) {
    if (key.size() != 16 || iv.size() != 8) return false;
    g_key = key;
    g_iv = iv;
    return true;
}

bool Encrypt(const std::string& plain, std::string* cipher) { return Run(true, plain, cipher); }

bool Decrypt(const std::string& cipher, std::string* plain) {
    // CBC ciphertext is a whole number of 8-byte blocks and at least one block, so any other
    // length is refused before OpenSSL sees it.
    if (cipher.empty() || cipher.size() % 8 != 0) return false;
    return Run(false, cipher, plain);
}

std::string Md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return std::string();
    return orvo::text::Hex({reinterpret_cast<const char*>(digest), length});
}

std::string Md5HexOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx || EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        return std::string();
    }
    std::vector<char> block(1 << 16);
    // The last short read sets failbit and ends the loop, but gcount still reports its bytes, so
    // they are digested first.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (in.gcount() > 0) EVP_DigestUpdate(ctx, block.data(), static_cast<size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // bad() separates a real read error from the failbit and eofbit that reaching the end of the
    // file always sets.
    const bool ok = !in.bad() && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
    return ok ? orvo::text::Hex({reinterpret_cast<const char*>(digest), length}) : std::string();
}

}  // namespace host_cipher

// A failed init leaves context_ null, which turns Update into a no-op and makes Hex return an
// empty string.
HostMd5::HostMd5() : context_(EVP_MD_CTX_new()) {
    if (context_ && EVP_DigestInit_ex(context_, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(context_);
        context_ = nullptr;
    }
}

HostMd5::~HostMd5() { EVP_MD_CTX_free(context_); }

void HostMd5::Update(const void* data, size_t size) {
    if (context_) EVP_DigestUpdate(context_, data, size);
}

// This finalizes context_ in place, and nothing resets it for a further digest.
std::string HostMd5::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!context_ || EVP_DigestFinal_ex(context_, digest, &length) != 1) return std::string();
    return orvo::text::Hex({reinterpret_cast<const char*>(digest), length});
}
