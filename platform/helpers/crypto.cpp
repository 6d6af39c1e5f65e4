/*
 * Sets up OpenSSL's "legacy" and "default" providers, either once in the process's default context
 * or in a private context built on first use, and runs one whole encryption or decryption per
 * call. RunCipher fetches the named cipher, checks the key and vector lengths, and reports whether
 * the set-up and update or the final padded block failed; the output is written only on success.
 */
#include "platform/helpers/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <climits>
#include <memory>
#include <mutex>

namespace orvo::crypto {

bool LoadDefaultProviders() {
    static std::once_flag once;
    static bool loaded = false;
    // The flag lets one thread do the loading while concurrent callers wait, and the result is
    // kept: a failed load is not tried again.
    std::call_once(once, [] {
        // What the library sets up stays for the life of the process: its
        // clean-up at exit would only delay the exit.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
        loaded = legacy != nullptr && standard != nullptr;
        // The first fetch builds the library's tables of algorithm names
        // (milliseconds): here, rather than inside the first login.
        if (loaded) EVP_CIPHER_free(EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr));
    });
    return loaded;
}

ossl_lib_ctx_st* PrivateContext() {
    // A function-local static is initialised once even when threads race; a failed set-up stores
    // nullptr for good, so every later call returns nullptr too.
    static OSSL_LIB_CTX* const context = [] {
        OSSL_LIB_CTX* created = OSSL_LIB_CTX_new();
        if (!created) return created;
        if (!OSSL_PROVIDER_load(created, "legacy") || !OSSL_PROVIDER_load(created, "default")) {
            OSSL_LIB_CTX_free(created);
            return static_cast<OSSL_LIB_CTX*>(nullptr);
        }
        return created;
    }();
    return context;
}

namespace {

// Deleters for unique_ptr, so every early return of RunCipher frees the fetched cipher and its
// context.
struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct ContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

CipherStep RunCipher(ossl_lib_ctx_st* context, const char* name, bool encrypt, std::string_view key,
                     std::string_view iv, std::string_view in, std::string* out) {
    // The bound keeps the input plus two blocks of room within int, the length type
    // EVP_CipherUpdate takes; a null out is reported as an Update failure.
    if (!out || in.size() > static_cast<size_t>(INT_MAX) - 2 * EVP_MAX_BLOCK_LENGTH) return CipherStep::Update;
    std::unique_ptr<EVP_CIPHER, CipherFree> cipher(EVP_CIPHER_fetch(context, name, nullptr));
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx || static_cast<size_t>(EVP_CIPHER_get_key_length(cipher.get())) != key.size() ||
        static_cast<size_t>(EVP_CIPHER_get_iv_length(cipher.get())) != iv.size() ||
        EVP_CipherInit_ex2(ctx.get(), cipher.get(), Bytes(key), Bytes(iv), encrypt ? 1 : 0, nullptr) != 1) {
        return CipherStep::Update;
    }
    // Update may emit up to one block more than its input and Final one more block, so two spare
    // blocks always suffice; the string is cut to the real length afterwards.
    std::string buffer(in.size() + 2 * EVP_MAX_BLOCK_LENGTH, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(buffer.data());
    int updated = 0;
    if (EVP_CipherUpdate(ctx.get(), dst, &updated, Bytes(in), static_cast<int>(in.size())) != 1) {
        return CipherStep::Update;
    }
    int finished = 0;
    if (EVP_CipherFinal_ex(ctx.get(), dst + updated, &finished) != 1) return CipherStep::Final;
    buffer.resize(static_cast<size_t>(updated) + static_cast<size_t>(finished));
    *out = std::move(buffer);
    return CipherStep::Ok;
}

}  // namespace orvo::crypto
