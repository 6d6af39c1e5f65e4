// The cryptographic library's providers. Blowfish and DES live in OpenSSL 3's
// legacy provider: without "legacy" AND "default" loaded, every encryption
// with them fails.
#pragma once

#include <string>
#include <string_view>

struct ossl_lib_ctx_st;

namespace orvo::crypto {

// Loads "legacy" and "default" into the process's default library context,
// once; a call while another thread loads waits for it, so code that needs
// the ciphers may call it before use. Returns false when either provider
// cannot be loaded.
bool LoadDefaultProviders();

// A private library context with both providers, for code living in someone
// else's process (the controls). Created on first call, thread-safe; never freed.
ossl_lib_ctx_st* PrivateContext();

// Which step of a cipher run failed: Update covers fetching the cipher and
// setting it up (a key or vector of the wrong length too), Final the last
// block (bad padding, a wrong key).
enum class CipherStep { Ok, Update, Final };

// One whole encryption or decryption with the named cipher ("BF-CBC",
// "DES-CBC", "AES-256-CBC", ...) from `context` (nullptr: the process's
// default context), with PKCS padding. Every call has its own cipher
// context, so calls from several threads may overlap. On failure `out` is
// left as it was.
CipherStep RunCipher(ossl_lib_ctx_st* context, const char* name, bool encrypt, std::string_view key,
                     std::string_view iv, std::string_view in, std::string* out);

}  // namespace orvo::crypto
