// OpenSSL, loaded when a type library's digest or a cipher is first asked
// for rather than at start (see scanner/image/leptonica_library.cpp for the
// way). Linked into the program itself, ahead of the platform's libraries,
// so that the program does not need the library to start. Without it every
// call fails as OpenSSL reports errors: a null result, or 0.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include "platform/loaded_library.h"

ORVO_LOADED_LIBRARY(Crypto, "libcrypto.so.3")

#define FORWARD(type, name, params, args, failed) ORVO_LOADED_FUNCTION(Crypto, type, name, params, args, failed)
#define FORWARD_VOID(name, params, args) ORVO_LOADED_VOID_FUNCTION(Crypto, name, params, args)

FORWARD(EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, (void), (), nullptr)
FORWARD_VOID(EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX* c), (c))
FORWARD(EVP_CIPHER*, EVP_CIPHER_fetch, (OSSL_LIB_CTX* ctx, const char* algorithm, const char* properties),
        (ctx, algorithm, properties), nullptr)
FORWARD_VOID(EVP_CIPHER_free, (EVP_CIPHER* cipher), (cipher))
FORWARD(int, EVP_CIPHER_get_iv_length, (const EVP_CIPHER* cipher), (cipher), 0)
FORWARD(int, EVP_CIPHER_get_key_length, (const EVP_CIPHER* cipher), (cipher), 0)
FORWARD(int, EVP_CipherFinal_ex, (EVP_CIPHER_CTX* ctx, unsigned char* outm, int* outl), (ctx, outm, outl), 0)
FORWARD(int, EVP_CipherInit_ex2,
        (EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv, int enc,
         const OSSL_PARAM params[]),
        (ctx, cipher, key, iv, enc, params), 0)
FORWARD(int, EVP_CipherUpdate, (EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl),
        (ctx, out, outl, in, inl), 0)
FORWARD(int, EVP_Q_digest,
        (OSSL_LIB_CTX* libctx, const char* name, const char* propq, const void* data, size_t datalen, unsigned char* md,
         size_t* mdlen),
        (libctx, name, propq, data, datalen, md, mdlen), 0)
FORWARD(int, OPENSSL_init_crypto, (uint64_t opts, const OPENSSL_INIT_SETTINGS* settings), (opts, settings), 0)
FORWARD(OSSL_LIB_CTX*, OSSL_LIB_CTX_new, (void), (), nullptr)
FORWARD_VOID(OSSL_LIB_CTX_free, (OSSL_LIB_CTX* ctx), (ctx))
FORWARD(OSSL_PROVIDER*, OSSL_PROVIDER_load, (OSSL_LIB_CTX* ctx, const char* name), (ctx, name), nullptr)
