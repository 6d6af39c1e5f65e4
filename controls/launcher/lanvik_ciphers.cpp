#include "controls/launcher/lanvik_ciphers.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <cstdio>
#include <memory>

#include "controls/launcher/lanvik_secrets.h"
#include "launcher/app/cipher.h"
#include "platform/crypto.h"

namespace lanvik {

namespace {

constexpr char kTraceText[] = "c:\\kelvorx.exe;";

struct CipherFree {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct ContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct DigestFree {
    void operator()(EVP_MD* d) const { EVP_MD_free(d); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free_all(b); }
};

using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherFree>;
using ContextPtr = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;
using DigestPtr = std::unique_ptr<EVP_MD, DigestFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

enum class Step { Ok, Update, Final };

// One whole encryption or decryption; reports which step failed.
Step RunCipher(const char* name, bool encrypt, const std::string& key, const std::string& iv,
               const std::string& in, std::string* out) {
    if (in.size() > static_cast<size_t>(INT_MAX) - 64) return Step::Update;
    CipherPtr cipher(EVP_CIPHER_fetch(orvo::crypto::PrivateContext(), name, nullptr));
    ContextPtr ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx || static_cast<size_t>(EVP_CIPHER_get_key_length(cipher.get())) != key.size() ||
        static_cast<size_t>(EVP_CIPHER_get_iv_length(cipher.get())) != iv.size() ||
        EVP_CipherInit_ex2(ctx.get(), cipher.get(), Bytes(key), Bytes(iv), encrypt ? 1 : 0, nullptr) != 1) {
        return Step::Update;
    }
    std::string buffer(in.size() + 64, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(buffer.data());
    int updated = 0;
    if (EVP_CipherUpdate(ctx.get(), dst, &updated, Bytes(in), static_cast<int>(in.size())) != 1) return Step::Update;
    int finished = 0;
    if (EVP_CipherFinal_ex(ctx.get(), dst + updated, &finished) != 1) return Step::Final;
    buffer.resize(static_cast<size_t>(updated + finished));
    *out = std::move(buffer);
    return Step::Ok;
}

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
    std::string encoded;
    if (!bytes.empty() && bytes.size() <= static_cast<size_t>(INT_MAX) / 2) {
        BIO* filter = BIO_new(BIO_f_base64());
        BIO* sink = BIO_new(BIO_s_mem());
        if (filter && sink) {
            BioPtr chain(BIO_push(filter, sink));
            if (BIO_write(chain.get(), bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size()) &&
                BIO_flush(chain.get()) == 1) {
                BUF_MEM* memory = nullptr;
                BIO_get_mem_ptr(sink, &memory);
                if (memory && memory->data) encoded.assign(memory->data, memory->length);
            }
        } else {
            BIO_free(filter);
            BIO_free(sink);
        }
    }
    // The filter ends its output with a line break; inner ones stay.
    if (!encoded.empty() && encoded.back() == '\n') encoded.pop_back();
    char head[96];
    std::snprintf(head, sizeof head, "base64_encode len=%zu  ~ %zu(before ~ after) = ", bytes.size(), encoded.size());
    Trace(head + UpToNul(bytes) + " ~ " + encoded + "[end]");
    return encoded;
}

int LanvikCiphers::Base64Decode(const std::string& text, size_t length, std::string* decoded) {
    decoded->clear();
    int count = 0;
    if (length > text.size()) length = text.size();
    if (length > 0 && length <= static_cast<size_t>(INT_MAX)) {
        BIO* filter = BIO_new(BIO_f_base64());
        BIO* source = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
        if (filter && source) {
            BioPtr chain(BIO_push(filter, source));
            std::string buffer(length, '\0');
            int total = 0;
            int last = 0;
            while (static_cast<size_t>(total) < buffer.size()) {
                last = BIO_read(chain.get(), buffer.data() + total, static_cast<int>(buffer.size()) - total);
                if (last <= 0) break;
                total += last;
            }
            count = total > 0 ? total : last;
            if (total > 0) {
                buffer.resize(static_cast<size_t>(total));
                *decoded = std::move(buffer);
            }
        } else {
            BIO_free(filter);
            BIO_free(source);
        }
    }
    const std::string result = UpToNul(*decoded);
    char head[96];
    std::snprintf(head, sizeof head, "base64_decode len=%zu ~ %zu (before ~ after) = ", length, result.size());
    Trace(head + UpToNul(text) + " ~ " + result);
    return count;
}

std::string LanvikCiphers::EncryptAllowedApps() {
    const AppListSecret secret = GetAppListSecret();
    std::string cipher;
    switch (RunCipher("DES-CBC", true, secret.key, secret.iv, kTraceText, &cipher)) {
        case Step::Update: Notify("Encode error Step 1"); return std::string();
        case Step::Final: Notify("Encode error Step 2"); return std::string();
        case Step::Ok: break;
    }
    return Base64Encode(cipher);
}

std::string LanvikCiphers::DecryptAllowedApps(const std::string& text) { return Decrypt(text, false); }

std::string LanvikCiphers::DecryptAuthToken(const std::string& text) { return Decrypt(text, true); }

std::string LanvikCiphers::Decrypt(const std::string& raw, bool authToken) {
    const std::string text = UpToNul(raw);
    if (text.size() > kMaxEncodedText) {
        Notify("Error decrypting 1");
        return std::string();
    }
    // The filter decodes nothing unless the text ends in a line feed.
    const std::string input = text + "\n";
    std::string bytes;
    if (Base64Decode(input, input.size(), &bytes) <= 0) bytes.clear();

    std::string key;
    std::string iv;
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
    Step step = RunCipher(cipherName, false, key, iv, bytes, &plain);
    OPENSSL_cleanse(key.data(), key.size());
    if (step == Step::Update) {
        Notify("Error decrypting 1");
        return std::string();
    }
    if (step == Step::Final) {
        Notify("Error decrypting 2");
        return std::string();
    }
    return UpToNul(plain);
}

std::string LanvikCiphers::EncryptAuthToken(const std::string& text) {
    std::string key;
    std::string iv;
    std::string cipher;
    if (!DeriveAuthKey(&key, &iv) || RunCipher("AES-256-CBC", true, key, iv, text, &cipher) != Step::Ok) {
        return std::string();
    }
    OPENSSL_cleanse(key.data(), key.size());
    return ::Base64Encode(cipher);
}

bool LanvikCiphers::EncryptToken(const std::string& text, std::string* cipher) {
    if (!ConfigEncrypt(text, cipher)) {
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
    int length = EVP_BytesToKey(cipher.get(), md5.get(), Bytes(secret.salt), Bytes(secret.passphrase),
                                static_cast<int>(secret.passphrase.size()), 1, derivedKey, derivedIv);
    OPENSSL_cleanse(secret.passphrase.data(), secret.passphrase.size());
    if (length != EVP_CIPHER_get_key_length(cipher.get())) return false;
    key->assign(reinterpret_cast<char*>(derivedKey), static_cast<size_t>(length));
    iv->assign(reinterpret_cast<char*>(derivedIv), static_cast<size_t>(EVP_CIPHER_get_iv_length(cipher.get())));
    OPENSSL_cleanse(derivedKey, sizeof derivedKey);
    return true;
}

}  // namespace lanvik
