/*
 * Encrypts, decrypts and authenticates the data of ZIP entries with keys derived from a password
 * and a salt. EntryEncryptor and EntryDecryptor take an entry front to back, each passing the data
 * through one keystream and one running HMAC. EntryKeys instead holds just the keys, so that parts
 * of an entry can be decrypted in any order.
 */
#include "archive/cvbzip/winzip_aes.h"

#include <nettle/memxor.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "archive/cvbzip/pbkdf2_sha1.h"

namespace corvane::cvbzip {
namespace {

constexpr unsigned kRounds = 1000;
constexpr size_t kKeySize = 32;

// The AES key, the HMAC key and the password check, in this order.
using DerivedKeys = std::array<unsigned char, 2 * kKeySize + kAesCheckSize>;

// Fills 66 bytes in one derivation: 0 to 31, 32 to 63, and 64 to 65. Only the first 16 bytes at
// salt are read, so a whole preamble can be passed.
DerivedKeys DeriveKeys(std::string_view password, const unsigned char* salt) {
  DerivedKeys keys;
  DerivePbkdf2Sha1(password, salt, kAesSaltSize, kRounds, keys.data(), keys.size());
  return keys;
}

} // namespace

void CounterKeystream::SetKey(const unsigned char* key) {
  aes256_set_encrypt_key(&aes_, key);
}

// Makes 4096 bytes of keystream at a time and keeps what is left for the next call. The first 5000
// bytes use counters 1 to 256 and then 904 bytes of the batch that starts at 257.
void CounterKeystream::Apply(unsigned char* data, size_t size) {
  while (size > 0) {
    if (keystreamUsed_ == keystream_.size()) {
      for (size_t block = 0; block < keystream_.size(); block += 16) {
        ++counter_;
        unsigned char* bytes = keystream_.data() + block;
        for (int i = 0; i < 8; ++i)
          bytes[i] = static_cast<unsigned char>(counter_ >> (8 * i));
        std::memset(bytes + 8, 0, 8);
      }
      aes256_encrypt(&aes_, keystream_.size(), keystream_.data(), keystream_.data());
      keystreamUsed_ = 0;
    }
    const size_t part = std::min(size, keystream_.size() - keystreamUsed_);
    memxor(data, keystream_.data() + keystreamUsed_, part);
    keystreamUsed_ += part;
    data += part;
    size -= part;
  }
}

// Offset 5000 lies in block 312, so the next counter is 313 and 8 bytes of that block are thrown
// away.
void CounterKeystream::Seek(uint64_t offset) {
  // Block n of the data takes counter n + 1; the next batch starts at this block.
  counter_ = offset / 16;
  keystreamUsed_ = keystream_.size();
  unsigned char skipped[16] = {};
  Apply(skipped, static_cast<size_t>(offset % 16));
}

EntryEncryptor::EntryEncryptor(std::string_view password) {
  // One random device per entry: entries are encrypted on several threads at once, and
  // the device reads the system's random source without a lock of its own.
  std::random_device random;
  for (size_t i = 0; i < kAesSaltSize; i += 4) {
    const unsigned value = random();
    std::memcpy(preamble_.data() + i, &value, 4);
  }
  // The salt must be complete before this call, which reads it from the start of the preamble.
  const DerivedKeys keys = DeriveKeys(password, preamble_.data());
  keystream_.SetKey(keys.data());
  hmac_sha1_set_key(&hmac_, kKeySize, keys.data() + kKeySize);
  std::memcpy(preamble_.data() + kAesSaltSize, keys.data() + 2 * kKeySize, kAesCheckSize);
}

void EntryEncryptor::Encrypt(unsigned char* data, size_t size) {
  keystream_.Apply(data, size);
  // Runs after the encryption, because the code covers the encrypted bytes.
  hmac_sha1_update(&hmac_, size, data);
}

std::array<unsigned char, kAesCodeSize> EntryEncryptor::Finish() {
  std::array<unsigned char, kAesCodeSize> code{};
  // Nettle resets the HMAC once the digest is taken, so this is called once, after the last piece.
  hmac_sha1_digest(&hmac_, code.size(), code.data());
  return code;
}

EntryDecryptor::EntryDecryptor(std::string_view password, const unsigned char* preamble) {
  const DerivedKeys keys = DeriveKeys(password, preamble);
  keystream_.SetKey(keys.data());
  hmac_sha1_set_key(&hmac_, kKeySize, keys.data() + kKeySize);
  // Two bytes let about one wrong password in 65,536 through; only Authentic covers the data
  // itself.
  passwordMatches_ =
      std::memcmp(keys.data() + 2 * kKeySize, preamble + kAesSaltSize, kAesCheckSize) == 0;
}

void EntryDecryptor::Decrypt(unsigned char* data, size_t size) {
  // Must come before Apply, which overwrites the encrypted bytes the code is computed over.
  hmac_sha1_update(&hmac_, size, data);
  keystream_.Apply(data, size);
}

bool EntryDecryptor::Authentic(const unsigned char* code) {
  unsigned char expected[kAesCodeSize];
  hmac_sha1_digest(&hmac_, sizeof expected, expected);
  return std::memcmp(expected, code, sizeof expected) == 0;
}

EntryKeys::EntryKeys(std::string_view password, const unsigned char* preamble) {
  const DerivedKeys keys = DeriveKeys(password, preamble);
  std::memcpy(aesKey_.data(), keys.data(), kKeySize);
  std::memcpy(hmacKey_.data(), keys.data() + kKeySize, kKeySize);
  passwordMatches_ =
      std::memcmp(keys.data() + 2 * kKeySize, preamble + kAesSaltSize, kAesCheckSize) == 0;
}

void EntryKeys::DecryptAt(uint64_t offset, unsigned char* data, size_t size) const {
  // A keystream of its own for each call leaves the shared keys unchanged, so several threads can
  // decrypt parts at once.
  CounterKeystream keystream;
  keystream.SetKey(aesKey_.data());
  keystream.Seek(offset);
  keystream.Apply(data, size);
}

// The caller feeds in the encrypted bytes in order, before DecryptAt overwrites them.
void EntryKeys::StartCode(struct hmac_sha1_ctx& hmac) const {
  hmac_sha1_set_key(&hmac, kKeySize, hmacKey_.data());
}

} // namespace corvane::cvbzip
