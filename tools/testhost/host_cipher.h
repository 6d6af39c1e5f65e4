// The host's side of the login cipher (Blowfish-CBC, PKCS padding) and its
// MD5 digests, straight on the cryptographic library.
#pragma once

#include <string>

namespace host_cipher {

// Loads the providers Blowfish needs; false when they are missing.
bool Init();

// Key of 16 and IV of 8 characters; false when the lengths are wrong.
bool SetKey(const std::string& key, const std::string& iv);

bool Encrypt(const std::string& plain, std::string* cipher);
bool Decrypt(const std::string& cipher, std::string* plain);

// 32 uppercase hexadecimal characters.
std::string Md5Hex(const std::string& bytes);
// "" when the file cannot be read.
std::string Md5HexOfFile(const std::string& path);

}  // namespace host_cipher
