#include "platform/helpers/digest.h"

#include <openssl/evp.h>

#include <cstdio>

#include "platform/helpers/loaded_library.h"
#include "platform/helpers/text.h"

namespace orvo::crypto {

namespace {

struct DigestTable {
    decltype(&OSSL_LIB_CTX_new) newContext;
    decltype(&EVP_Q_digest) digest;
    // A context of its own: code living in someone else's process must not
    // depend on how that process set up the library's default one.
    OSSL_LIB_CTX* context;
};

bool BindDigest(void* library, DigestTable* table) {
    if (!library::Bind(library, "OSSL_LIB_CTX_new", &table->newContext) ||
        !library::Bind(library, "EVP_Q_digest", &table->digest)) {
        return false;
    }
    // SHA-256 is the default provider's, which a new context loads itself.
    table->context = table->newContext();
    if (!table->context) std::fprintf(stderr, "%s: no library context could be made\n", ORVO_CRYPTO_SONAME);
    return table->context != nullptr;
}

}  // namespace

bool Sha256Hex(std::string_view data, std::string* hex, std::string* error) {
    const DigestTable* table = library::TableOnce<DigestTable>(ORVO_CRYPTO_SONAME, BindDigest);
    if (!table) {
        if (error) *error = std::string("the cryptographic library ") + ORVO_CRYPTO_SONAME + " cannot be loaded";
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    size_t length = 0;
    if (table->digest(table->context, "SHA256", nullptr, data.data(), data.size(), digest, &length) != 1) {
        if (error) *error = std::string("SHA-256 failed in ") + ORVO_CRYPTO_SONAME;
        return false;
    }
    *hex = text::Lower(text::Hex({reinterpret_cast<const char*>(digest), length}));
    return true;
}

}  // namespace orvo::crypto
