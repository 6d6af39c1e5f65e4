// The cryptographic library's providers. Blowfish and DES live in OpenSSL 3's
// legacy provider: without "legacy" AND "default" loaded, every encryption
// with them fails.
#pragma once

struct ossl_lib_ctx_st;

namespace orvo::crypto {

// Loads "legacy" and "default" into the process's default library context.
// Once only; call before any thread starts (a program's start-up). Returns
// false when either provider cannot be loaded.
bool LoadDefaultProviders();

// A private library context with both providers, for code living in someone
// else's process (the controls). Created on first call, thread-safe; never freed.
ossl_lib_ctx_st* PrivateContext();

}  // namespace orvo::crypto
