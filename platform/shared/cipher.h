// The program-wide cipher: Blowfish-CBC with PKCS padding, one 16-character
// key and one 8-character initialisation vector for the whole system, and
// the Base64 helpers that turn ciphertext into one line of text.
//
// The key and vector are composed in memory on first use (thread-safe). A
// site may replace them with the values "ConfigCipherKey" and
// "ConfigCipherIV" under HKLM\Software\Orvo\Security; the defaults are the
// built-in pair.
#pragma once

#include <string>
#include <string_view>

struct ossl_lib_ctx_st;

void InitConfigCipherKey();

// The library context the cipher fetches Blowfish from; nullptr (the
// default) is the process's default context. A control living in someone
// else's process sets its private context once before first use.
void SetConfigCipherLibraryContext(ossl_lib_ctx_st* context);

// Encrypts all bytes of `data` (a text is passed without its NUL). On
// success `cipher` holds exactly the padded blocks; on failure it is left
// as it was and false is returned.
bool ConfigEncrypt(std::string_view data, std::string* cipher);

// Decrypts to all plaintext bytes, NULs kept (wire payloads); false on any
// failure, with `plain` left as it was.
bool ConfigDecryptBytes(std::string_view cipher, std::string* plain);

// Decrypts; the text up to the first NUL byte of the plaintext. Any failure
// (length 0 or not a multiple of 8, bad padding, wrong key) gives "".
std::string ConfigDecrypt(std::string_view cipher);

// Standard Base64 (RFC 4648, "=" padding), one line, no line breaks.
std::string Base64Encode(std::string_view bytes);

// Decodes one line of Base64. Returns the number of decoded bytes, or 0 or
// less when nothing valid could be decoded; `bytes` holds what was decoded.
int Base64Decode(std::string_view text, std::string* bytes);

// Stored passwords: Base64 of the ciphertext, and back ("" when anything fails).
std::string EncryptStoredPassword(const std::string& password);
std::string DecryptStoredPassword(const std::string& stored);

// Blowfish-CBC with PKCS padding under an explicit key (16 bytes) and
// initialisation vector (8 bytes): the building block of the calls above,
// for a peer that must use a pair of its own. Decrypt gives all plaintext
// bytes (NULs kept); both return false on any failure.
bool BlowfishCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data, std::string* cipher);
bool BlowfishCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher, std::string* plain);
