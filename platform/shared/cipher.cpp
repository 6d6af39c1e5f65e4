// Blowfish-CBC with PKCS padding under the program-wide key and vector. Every call
// has its own cipher context and buffers, so calls from the GUI thread and
// the connection threads may overlap; the only shared state is the key pair
// (composed once, then only read) and the library context.
#include "platform/shared/cipher.h"

#include <openssl/types.h>

#include <atomic>

#include "platform/helpers/base64.h"
#include "platform/helpers/crypto.h"

namespace config_cipher_internal {
const unsigned char* Key();  // 16 bytes
const unsigned char* IV();   // 8 bytes
}  // namespace config_cipher_internal

namespace {

constexpr std::size_t kKeyLength = 16;
constexpr std::size_t kIvLength = 8;
constexpr std::size_t kBlock = 8;

std::atomic<OSSL_LIB_CTX*> g_libraryContext{nullptr};

// Blowfish lives in the legacy provider: fetched from the context that has
// it loaded (the process default unless a private one was set).
bool RunBlowfish(bool encrypt, std::string_view key, std::string_view iv, std::string_view in, std::string* out) {
    return orvo::crypto::RunCipher(g_libraryContext.load(), "BF-CBC", encrypt, key, iv, in, out) ==
           orvo::crypto::CipherStep::Ok;
}

std::string_view SystemKey() { return {reinterpret_cast<const char*>(config_cipher_internal::Key()), kKeyLength}; }
std::string_view SystemIv() { return {reinterpret_cast<const char*>(config_cipher_internal::IV()), kIvLength}; }

}  // namespace

void SetConfigCipherLibraryContext(ossl_lib_ctx_st* context) { g_libraryContext.store(context); }

bool BlowfishCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data, std::string* cipher) {
    if (key.size() != kKeyLength || iv.size() != kIvLength || !cipher) return false;
    return RunBlowfish(true, key, iv, data, cipher);
}

bool BlowfishCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher, std::string* plain) {
    if (key.size() != kKeyLength || iv.size() != kIvLength || !plain) return false;
    if (cipher.empty() || cipher.size() % kBlock != 0) return false;
    return RunBlowfish(false, key, iv, cipher, plain);
}

bool ConfigEncrypt(std::string_view data, std::string* cipher) {
    if (!cipher) return false;
    return RunBlowfish(true, SystemKey(), SystemIv(), data, cipher);
}

bool ConfigDecryptBytes(std::string_view cipher, std::string* plain) {
    if (!plain || cipher.empty() || cipher.size() % kBlock != 0) return false;
    return RunBlowfish(false, SystemKey(), SystemIv(), cipher, plain);
}

std::string ConfigDecrypt(std::string_view cipher) {
    if (cipher.empty() || cipher.size() % kBlock != 0) return std::string();
    std::string plain;
    if (!RunBlowfish(false, SystemKey(), SystemIv(), cipher, &plain)) {
        return std::string();
    }
    // The plaintext is a text: it ends at its first NUL.
    const std::size_t nul = plain.find('\0');
    if (nul != std::string::npos) plain.resize(nul);
    return plain;
}

std::string Base64Encode(std::string_view bytes) { return orvo::base64::Encode(bytes); }

int Base64Decode(std::string_view text, std::string* bytes) { return orvo::base64::Decode(text, bytes); }

std::string EncryptStoredPassword(const std::string& password) {
    std::string cipher;
    if (!ConfigEncrypt(password, &cipher)) return std::string();
    return Base64Encode(cipher);
}

std::string DecryptStoredPassword(const std::string& stored) {
    std::string cipher;
    if (Base64Decode(stored, &cipher) <= 0) return std::string();
    return ConfigDecrypt(cipher);
}
