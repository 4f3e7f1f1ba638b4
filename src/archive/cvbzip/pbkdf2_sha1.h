#pragma once

// PBKDF2 with HMAC-SHA1, the key derivation of WinZip's AES encryption. It runs once for
// every encrypted entry, 1000 rounds of two SHA-1 blocks for each 20 bytes of key, and so
// costs an encrypted backup of many small files more than compressing and encrypting them.
//
// The 20-byte blocks of the output are independent chains of hashes. Where the processor
// has SHA instructions, four chains run side by side through them, which keeps the
// instructions' pipeline full where one chain would wait on each result; elsewhere the
// derivation is nettle's.

#include <cstddef>
#include <string_view>

namespace corvane::cvbzip {

// Fills out[0, size) with the PBKDF2-HMAC-SHA1 of password and salt.
void DerivePbkdf2Sha1(std::string_view password, const unsigned char* salt, size_t saltSize,
                      unsigned rounds, unsigned char* out, size_t size);

// The same through nettle alone, whatever the processor has: the reference the faster
// form is checked against.
void DerivePbkdf2Sha1Portably(std::string_view password, const unsigned char* salt, size_t saltSize,
                              unsigned rounds, unsigned char* out, size_t size);

} // namespace corvane::cvbzip
