/*
 * Wraps OpenSSL EVP ciphers for the launcher and reports through an optional LanvikEvents, where a
 * null pointer silences all messages. Base64 encoding and decoding each emit a trace line. The
 * allowed-application list uses DES-CBC with the key and IV from GetAppListSecret. The auth token
 * uses AES-256-CBC with a key and IV that DeriveAuthKey derives from the pass phrase and salt.
 * Every cipher run goes through orvo::crypto::RunCipher in the module's private library context,
 * whose CipherStep result tells which stage failed. EncryptToken hands the token text to
 * ConfigEncrypt.
 */
#include "controls/launcher/lanvik_ciphers.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <cstdio>
#include <memory>

#include "controls/launcher/lanvik_secrets.h"
#include "platform/shared/cipher.h"
#include "platform/helpers/base64.h"
#include "platform/helpers/crypto.h"

namespace lanvik {

namespace {

constexpr char kTraceText[] = "c:\\kelvorx.exe;";

using orvo::crypto::CipherStep;

// These deleters free the fetched EVP objects on every return path of DeriveAuthKey.
struct CipherFree {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct DigestFree {
    void operator()(EVP_MD* d) const { EVP_MD_free(d); }
};

using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherFree>;
using DigestPtr = std::unique_ptr<EVP_MD, DigestFree>;

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

CipherStep RunCipher(const char* name, bool encrypt, const std::string& key, const std::string& iv,
                     const std::string& in, std::string* out) {
    return orvo::crypto::RunCipher(orvo::crypto::PrivateContext(), name, encrypt, key, iv, in, out);
}

// Base64 lines of the control are 64 characters long.
constexpr size_t kLineWidth = 64;

// Cuts at the first NUL; a text without one comes back whole because find returns npos.
std::string UpToNul(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace

void UsePrivateCryptoContext() { SetConfigCipherLibraryContext(orvo::crypto::PrivateContext()); }

void LanvikCiphers::Notify(const std::string& message) {
    if (events_) events_->Notify(message);
}

void LanvikCiphers::Trace(const std::string& message) {
    if (events_) events_->Trace(message);
}

std::string LanvikCiphers::Base64Encode(const std::string& bytes) {
    const std::string encoded = orvo::base64::Encode(bytes, kLineWidth);
    char head[96];
    // snprintf truncates at 96 bytes and cannot overflow head; the two counts are the byte sizes
    // before and after encoding.
    std::snprintf(head, sizeof head, "base64_encode len=%zu  ~ %zu(before ~ after) = ", bytes.size(), encoded.size());
    Trace(head + UpToNul(bytes) + " ~ " + encoded + "[end]");
    return encoded;
}

int LanvikCiphers::Base64Decode(const std::string& text, size_t length, std::string* decoded) {
    decoded->clear();
    int count = orvo::base64::Decode(text, decoded);
    // Output is clipped to the caller's limit and the count follows it; a limit of 10 with 12
    // decoded bytes returns 10.
    if (decoded->size() > length) {
        decoded->resize(length);
        count = static_cast<int>(length);
    }
    // Only the trace is cut at the first NUL; *decoded keeps every byte.
    const std::string result = UpToNul(*decoded);
    char head[96];
    std::snprintf(head, sizeof head, "base64_decode len=%zu ~ %zu (before ~ after) = ", length, result.size());
    Trace(head + UpToNul(text) + " ~ " + result);
    return count;
}

std::string LanvikCiphers::EncryptAllowedApps() {
    const AppListSecret secret = GetAppListSecret();
    std::string cipher;
    // The fixed trace text is encrypted so the trace shows the cipher working; each failing step
    // returns "" after its own notice.
    switch (RunCipher("DES-CBC", true, secret.key, secret.iv, kTraceText, &cipher)) {
        case CipherStep::Update: Notify("Encode error Step 1"); return std::string();
        case CipherStep::Final: Notify("Encode error Step 2"); return std::string();
        case CipherStep::Ok: break;
    }
    // A trace of the cipher's working: the ciphertext up to its first zero byte.
    return Base64Encode(UpToNul(cipher));
}

std::string LanvikCiphers::DecryptAllowedApps(const std::string& text) { return Decrypt(text, false); }

std::string LanvikCiphers::DecryptAuthToken(const std::string& text) { return Decrypt(text, true); }

std::string LanvikCiphers::Decrypt(const std::string& raw, bool authToken) {
    // The size limit is checked on the text up to its first NUL.
    const std::string text = UpToNul(raw);
    if (text.size() > kMaxEncodedText) {
        Notify("Error decrypting 1");
        return std::string();
    }
    // The filter decodes nothing unless the text ends in a line feed.
    const std::string input = text + "\n";
    std::string bytes;
    // A count of zero or less clears the bytes, so the cipher then runs on empty input.
    if (Base64Decode(input, input.size(), &bytes) <= 0) bytes.clear();

    std::string key;
    std::string iv;
    // DES-CBC is the default and is switched to AES-256-CBC only for the auth token.
    const char* cipherName = "DES-CBC";
    if (authToken) {
        cipherName = "AES-256-CBC";
        if (!DeriveAuthKey(&key, &iv)) {
            Notify("Error decrypting 1");
            return std::string();
        }
    } else {
        const AppListSecret secret = GetAppListSecret();
        key = secret.key;
        iv = secret.iv;
    }
    std::string plain;
    CipherStep step = RunCipher(cipherName, false, key, iv, bytes, &plain);
    // The key is wiped on every outcome before the step is examined.
    OPENSSL_cleanse(key.data(), key.size());
    if (step == CipherStep::Update) {
        Notify("Error decrypting 1");
        return std::string();
    }
    if (step == CipherStep::Final) {
        Notify("Error decrypting 2");
        return std::string();
    }
    return UpToNul(plain);
}

std::string LanvikCiphers::EncryptAuthToken(const std::string& text) {
    std::string key;
    std::string iv;
    std::string cipher;
    // Short-circuiting runs the cipher only when derivation succeeded; either failure returns ""
    // without a notice.
    if (!DeriveAuthKey(&key, &iv) || RunCipher("AES-256-CBC", true, key, iv, text, &cipher) != CipherStep::Ok) {
        return std::string();
    }
    OPENSSL_cleanse(key.data(), key.size());
    return orvo::base64::Encode(cipher);
}

bool LanvikCiphers::EncryptToken(const std::string& text, std::string* cipher) {
    if (!ConfigEncrypt(text, cipher)) {
        // This is static and has no events object, so the failure goes to the standard output.
        std::fputs("error in encrypt update\n", stdout);
        std::fflush(stdout);
        return false;
    }
    return true;
}

bool LanvikCiphers::DeriveAuthKey(std::string* key, std::string* iv) {
    AuthTokenSecret secret = GetAuthTokenSecret();
    CipherPtr cipher(EVP_CIPHER_fetch(orvo::crypto::PrivateContext(), "AES-256-CBC", nullptr));
    DigestPtr md5(EVP_MD_fetch(orvo::crypto::PrivateContext(), "MD5", nullptr));
    if (!cipher || !md5) return false;
    unsigned char derivedKey[EVP_MAX_KEY_LENGTH];
    unsigned char derivedIv[EVP_MAX_IV_LENGTH];
    // EVP_BytesToKey uses one MD5 round with the 8-byte salt and returns the key length it
    // produced.
    int length = EVP_BytesToKey(cipher.get(), md5.get(), Bytes(secret.salt), Bytes(secret.passphrase),
                                static_cast<int>(secret.passphrase.size()), 1, derivedKey, derivedIv);
    OPENSSL_cleanse(secret.passphrase.data(), secret.passphrase.size());
    // AES-256-CBC needs a 32-byte key; any other length fails, and its 16-byte IV length sets how
    // much of derivedIv is copied.
    if (length != EVP_CIPHER_get_key_length(cipher.get())) return false;
    key->assign(reinterpret_cast<char*>(derivedKey), static_cast<size_t>(length));
    iv->assign(reinterpret_cast<char*>(derivedIv), static_cast<size_t>(EVP_CIPHER_get_iv_length(cipher.get())));
    OPENSSL_cleanse(derivedKey, sizeof derivedKey);
    return true;
}

}  // namespace lanvik
