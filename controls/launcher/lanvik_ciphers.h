// The control's cryptographic helpers: Base64 with line breaks, the DES-CBC
// allowed-application list, the AES-256-CBC handed-in password and the
// Blowfish-CBC token text. Encrypted inputs from the page are standard
// Base64 of the raw ciphertext without header or salt. Every call has its
// own cipher context; the ciphers come from the module's private library
// context, since the control lives in someone else's process.
#pragma once

#include <string>

#include "controls/launcher/lanvik_events.h"

namespace lanvik {

// Longest encoded text the decryption helpers take; a longer one fails
// with "Error decrypting 1".
constexpr size_t kMaxEncodedText = 64 * 1024;

class LanvikCiphers {
public:
    explicit LanvikCiphers(LanvikEvents* events) : events_(events) {}

    // Standard Base64, a line break after every 64 characters, none at the end.
    std::string Base64Encode(const std::string& bytes);
    // Reads up to `length` bytes; returns the count read (0 or less when
    // nothing valid was found) and the bytes in *decoded.
    int Base64Decode(const std::string& text, size_t length, std::string* decoded);

    // Base64 of the DES-CBC encryption of "c:\kelvorx.exe;" (a trace of the
    // cipher's working), or "" with "Encode error Step 1/2".
    std::string EncryptAllowedApps();
    // The decrypted list, or "" with "Error decrypting 1/2".
    std::string DecryptAllowedApps(const std::string& text);
    // The decrypted password, or "" with "Error decrypting 1/2".
    std::string DecryptAuthToken(const std::string& text);

    // What the page's provider does: Base64 (one line) of the AES-256-CBC
    // encryption of `text` with the derived key. For tools and tests.
    std::string EncryptAuthToken(const std::string& text);

    // Blowfish-CBC with the program-wide key; false with "error in encrypt
    // update" on the standard output when it fails.
    static bool EncryptToken(const std::string& text, std::string* cipher);

    // Key and IV that EVP_BytesToKey (MD5, one round) derives from the pass
    // phrase and salt.
    static bool DeriveAuthKey(std::string* key, std::string* iv);

private:
    std::string Decrypt(const std::string& text, bool authToken);
    void Notify(const std::string& message);
    void Trace(const std::string& message);

    LanvikEvents* events_;
};

// Points the program-wide cipher at the module's private library context
// (once; safe to call again).
void UsePrivateCryptoContext();

}  // namespace lanvik
