#pragma once

// WinZip's AES-256 encryption of one ZIP entry: a random salt and the password give, by
// PBKDF2 with HMAC-SHA1 and 1000 rounds, the AES key, the HMAC key and a two-byte password
// check. The data is encrypted with AES in counter mode (a little-endian counter from 1)
// and authenticated by the first ten bytes of an HMAC-SHA1 over the encrypted data. The
// stored entry is salt, password check, encrypted data and authentication code.
//
// Deriving the keys dominates the cost of a small entry (a quarter to half a millisecond),
// so the writer does it on its worker threads; one EntryEncryptor serves one entry on one thread.

#include <nettle/aes.h>
#include <nettle/hmac.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane::cvbzip {

inline constexpr size_t kAesSaltSize = 16;
inline constexpr size_t kAesCheckSize = 2;
inline constexpr size_t kAesCodeSize = 10;
// The bytes encryption adds to an entry's data.
inline constexpr size_t kAesOverhead = kAesSaltSize + kAesCheckSize + kAesCodeSize;

// AES-256 in WinZip's counter mode: XORs data with the encrypted counter blocks, which
// are made in batches so that AES works on many blocks per call.
class CounterKeystream {
public:
  void SetKey(const unsigned char* key);
  // Encrypts or decrypts in place (the same operation); the pieces of one entry go
  // through in order.
  void Apply(unsigned char* data, size_t size);
  // Goes on at offset bytes into the entry's data: counter mode reaches any byte alone.
  void Seek(uint64_t offset);

private:
  struct aes256_ctx aes_;
  std::array<unsigned char, 16 * 256> keystream_{};
  size_t keystreamUsed_ = 16 * 256;
  uint64_t counter_ = 0;
};

class EntryEncryptor {
public:
  // Draws a fresh salt and derives the keys.
  explicit EntryEncryptor(std::string_view password);

  // Salt and password check, which go before the encrypted data.
  const std::array<unsigned char, kAesSaltSize + kAesCheckSize>& Preamble() const {
    return preamble_;
  }
  // Encrypts in place; the pieces of one entry go through in order.
  void Encrypt(unsigned char* data, size_t size);
  // The authentication code, which goes after the data; ends the entry.
  std::array<unsigned char, kAesCodeSize> Finish();

private:
  CounterKeystream keystream_;
  struct hmac_sha1_ctx hmac_;
  std::array<unsigned char, kAesSaltSize + kAesCheckSize> preamble_{};
};

// The reading side: checks the password against the stored check bytes, decrypts the
// data and checks its authentication code. One EntryDecryptor serves one entry on one
// thread; the key derivation runs in the constructor, on whichever thread reads the entry.
class EntryDecryptor {
public:
  // preamble: the salt and password check stored before the encrypted data.
  EntryDecryptor(std::string_view password, const unsigned char* preamble);

  // False when the stored check bytes say the password is wrong.
  bool PasswordMatches() const { return passwordMatches_; }
  // Decrypts in place; the pieces of one entry go through in order.
  void Decrypt(unsigned char* data, size_t size);
  // True when code, stored after the data, is the authentication code of what went
  // through Decrypt.
  bool Authentic(const unsigned char* code);

private:
  CounterKeystream keystream_;
  struct hmac_sha1_ctx hmac_;
  bool passwordMatches_ = false;
};

// The keys of one stored entry, derived once from its salt and shared by the threads that
// each decrypt a part of it. The reuse of an earlier entry's compression goes through
// these: its chunks are decrypted where they lie, side by side.
class EntryKeys {
public:
  // preamble: the salt and password check stored before the encrypted data.
  EntryKeys(std::string_view password, const unsigned char* preamble);

  bool PasswordMatches() const { return passwordMatches_; }
  // Decrypts in place size bytes that lie offset bytes into the entry's encrypted data.
  void DecryptAt(uint64_t offset, unsigned char* data, size_t size) const;
  // Starts the authentication code of the entry's encrypted data.
  void StartCode(struct hmac_sha1_ctx& hmac) const;

private:
  std::array<unsigned char, 32> aesKey_{};
  std::array<unsigned char, 32> hmacKey_{};
  bool passwordMatches_ = false;
};

} // namespace corvane::cvbzip
