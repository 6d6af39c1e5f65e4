/*
 * Loads OpenSSL's legacy and default providers, either once into the process's default library
 * context or into a private library context built on first use. Both functions keep their result
 * in function-local statics, so concurrent first calls initialise it only once.
 */
#include "platform/crypto.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

#include <mutex>

namespace orvo::crypto {

bool LoadDefaultProviders() {
    static std::once_flag once;
    static bool loaded = false;
    // call_once keeps the result for every later call, including a failed load, which is never
    // retried.
    std::call_once(once, [] {
        // Providers stay loaded for the life of the process.
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
        loaded = legacy != nullptr && standard != nullptr;
    });
    return loaded;
}

ossl_lib_ctx_st* PrivateContext() {
    static OSSL_LIB_CTX* const context = [] {
        OSSL_LIB_CTX* created = OSSL_LIB_CTX_new();
        if (!created) return created;
        // A context missing either provider is freed and null is cached, so every later call also
        // returns null.
        if (!OSSL_PROVIDER_load(created, "legacy") || !OSSL_PROVIDER_load(created, "default")) {
            OSSL_LIB_CTX_free(created);
            return static_cast<OSSL_LIB_CTX*>(nullptr);
        }
        return created;
    }();
    return context;
}

}  // namespace orvo::crypto
