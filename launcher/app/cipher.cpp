// Blowfish-CBC with PKCS padding and the one-line Base64 helpers. Every call
// has its own cipher context and buffers, so calls from the GUI thread and
// the connection threads may overlap; the only shared state is the key pair
// (composed once, then only read) and the library context.
#include "launcher/app/cipher.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <atomic>
#include <climits>
#include <memory>

namespace config_cipher_internal {
// Only declared here. RunCipher reads 16 bytes from Key() and 8 bytes from IV().
const unsigned char* Key();  // 16 bytes
const unsigned char* IV();   // 8 bytes
}  // namespace config_cipher_internal

namespace {

// The key length both explicit-key functions require. The IV is one 8-byte Blowfish block.
constexpr std::size_t kKeyLength = 16;
constexpr std::size_t kIvLength = 8;
constexpr std::size_t kBlock = 8;

// Null selects the library's default context. Each RunCipher call loads the pointer once, so a
// concurrent SetConfigCipherLibraryContext affects only later calls.
std::atomic<OSSL_LIB_CTX*> g_libraryContext{nullptr};

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct BioFreeAll {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};

using CipherContextPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherFree>;
using BioPtr = std::unique_ptr<BIO, BioFreeAll>;

// Runs the whole of one encryption or decryption. On failure `out` is untouched.
bool RunCipher(bool encrypt, const unsigned char* key, const unsigned char* iv, std::string_view in,
               std::string* out) {
    // The buffer below is in.size() plus two blocks and is passed as an int, so inputs that near
    // INT_MAX are refused before any allocation.
    if (in.size() > static_cast<std::size_t>(INT_MAX) - 2 * kBlock) return false;
    // Blowfish lives in the legacy provider: fetched from the context that
    // has it loaded (the process default unless a private one was set).
    CipherPtr cipher(EVP_CIPHER_fetch(g_libraryContext.load(), "BF-CBC", nullptr));
    CipherContextPtr ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx) return false;
    if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), key, iv, encrypt ? 1 : 0, nullptr) != 1) return false;

    // Encryption adds at most one block of padding, and two blocks of slack cover both update and
    // final. Example: 13 bytes encrypt to 16, with 3 padding bytes.
    std::string buffer(in.size() + 2 * kBlock, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(buffer.data());
    int updateLength = 0;
    if (EVP_CipherUpdate(ctx.get(), dst, &updateLength, reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1) {
        return false;
    }
    int finalLength = 0;
    // On decryption, final fails when the padding does not check out, for example under a wrong
    // key. out is then left as it was.
    if (EVP_CipherFinal_ex(ctx.get(), dst + updateLength, &finalLength) != 1) return false;
    // Trims to the bytes actually written. On decryption this drops the padding: 16 cipher bytes
    // that hold 13 bytes of text give 13.
    buffer.resize(static_cast<std::size_t>(updateLength) + static_cast<std::size_t>(finalLength));
    *out = std::move(buffer);
    return true;
}

}  // namespace

void SetConfigCipherLibraryContext(ossl_lib_ctx_st* context) { g_libraryContext.store(context); }

bool BlowfishCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data, std::string* cipher) {
    // Key and IV must be exactly 16 and 8 bytes, and a null output is refused. Empty data still
    // encrypts, to one block of padding.
    if (key.size() != kKeyLength || iv.size() != kIvLength || !cipher) return false;
    return RunCipher(true, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()), data, cipher);
}

bool BlowfishCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher, std::string* plain) {
    if (key.size() != kKeyLength || iv.size() != kIvLength || !plain) return false;
    // Ciphertext must be at least one block and a whole number of 8-byte blocks.
    if (cipher.empty() || cipher.size() % kBlock != 0) return false;
    return RunCipher(false, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()), cipher, plain);
}

bool ConfigEncrypt(std::string_view data, std::string* cipher) {
    if (!cipher) return false;
    return RunCipher(true, config_cipher_internal::Key(), config_cipher_internal::IV(), data, cipher);
}

bool ConfigDecryptBytes(std::string_view cipher, std::string* plain) {
    if (!plain || cipher.empty() || cipher.size() % kBlock != 0) return false;
    return RunCipher(false, config_cipher_internal::Key(), config_cipher_internal::IV(), cipher, plain);
}

// Both a failed decryption and an empty plaintext return "".
std::string ConfigDecrypt(std::string_view cipher) {
    if (cipher.empty() || cipher.size() % kBlock != 0) return std::string();
    std::string plain;
    if (!RunCipher(false, config_cipher_internal::Key(), config_cipher_internal::IV(), cipher, &plain)) {
        return std::string();
    }
    // The plaintext is a text: it ends at its first NUL.
    const std::size_t nul = plain.find('\0');
    if (nul != std::string::npos) plain.resize(nul);
    return plain;
}

std::string Base64Encode(std::string_view bytes) {
    // Empty input gives "". BIO_FLAGS_BASE64_NO_NL keeps the output on one line with no trailing
    // newline.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::string();
    BIO* b64 = BIO_new(BIO_f_base64());
    BIO* sink = BIO_new(BIO_s_mem());
    // Freed one by one only on this path. Once pushed, the chain owns both and BioPtr frees them
    // together.
    if (!b64 || !sink) {
        BIO_free(b64);
        BIO_free(sink);
        return std::string();
    }
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BioPtr chain(BIO_push(b64, sink));
    if (BIO_write(chain.get(), bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size())) {
        return std::string();
    }
    // The flush writes the last partial group with its '=' padding, for example "ab" becomes
    // "YWI=".
    if (BIO_flush(chain.get()) != 1) return std::string();
    BUF_MEM* memory = nullptr;
    // The text is copied out of the memory BIO before the chain is freed at return.
    BIO_get_mem_ptr(sink, &memory);
    if (!memory || !memory->data) return std::string();
    return std::string(memory->data, memory->length);
}

// Returns the number of bytes decoded, 0 for empty text, or the last BIO_read result when nothing
// decoded. *bytes is cleared first and filled only when something decoded.
int Base64Decode(std::string_view text, std::string* bytes) {
    if (bytes) bytes->clear();
    if (text.empty()) return 0;
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return -1;
    BIO* b64 = BIO_new(BIO_f_base64());
    BIO* source = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    if (!b64 || !source) {
        BIO_free(b64);
        BIO_free(source);
        return -1;
    }
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BioPtr chain(BIO_push(b64, source));

    // Base64 never decodes to more bytes than it has characters.
    std::string buffer(text.size(), '\0');
    int total = 0;
    int last = 0;
    // Reads until the buffer is full or BIO_read reports no more data or an error.
    while (static_cast<std::size_t>(total) < buffer.size()) {
        last = BIO_read(chain.get(), buffer.data() + total, static_cast<int>(buffer.size()) - total);
        if (last <= 0) break;
        total += last;
    }
    if (total == 0) return last;
    buffer.resize(static_cast<std::size_t>(total));
    if (bytes) *bytes = std::move(buffer);
    return total;
}

// Encrypts with the config key, then Base64-encodes the result. Example: a 5-byte password gives 8
// cipher bytes and 12 Base64 characters.
std::string EncryptStoredPassword(const std::string& password) {
    std::string cipher;
    if (!ConfigEncrypt(password, &cipher)) return std::string();
    return Base64Encode(cipher);
}

std::string DecryptStoredPassword(const std::string& stored) {
    std::string cipher;
    // Text that fails to decode or decodes to nothing gives "".
    if (Base64Decode(stored, &cipher) <= 0) return std::string();
    return ConfigDecrypt(cipher);
}
