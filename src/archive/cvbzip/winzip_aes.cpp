#include "archive/cvbzip/winzip_aes.h"

#include <nettle/memxor.h>
#include <nettle/pbkdf2.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace corvane::cvbzip {
namespace {

constexpr unsigned kRounds = 1000;
constexpr size_t kKeySize = 32;

// Fills a keystream buffer with the next counter blocks, encrypted.
template <size_t N>
void FillKeystream(const struct aes256_ctx& aes, std::array<unsigned char, N>& keystream,
                   uint64_t& counter) {
  for (size_t block = 0; block < keystream.size(); block += 16) {
    ++counter;
    unsigned char* bytes = keystream.data() + block;
    for (int i = 0; i < 8; ++i)
      bytes[i] = static_cast<unsigned char>(counter >> (8 * i));
    std::memset(bytes + 8, 0, 8);
  }
  aes256_encrypt(&aes, keystream.size(), keystream.data(), keystream.data());
}

} // namespace

EntryEncryptor::EntryEncryptor(std::string_view password) {
  // One random device per entry: entries are encrypted on several threads at once, and
  // the device reads the system's random source without a lock of its own.
  std::random_device random;
  for (size_t i = 0; i < kAesSaltSize; i += 4) {
    const unsigned value = random();
    std::memcpy(preamble_.data() + i, &value, 4);
  }
  unsigned char keys[2 * kKeySize + kAesCheckSize];
  pbkdf2_hmac_sha1(password.size(), reinterpret_cast<const uint8_t*>(password.data()), kRounds,
                   kAesSaltSize, preamble_.data(), sizeof keys, keys);
  aes256_set_encrypt_key(&aes_, keys);
  hmac_sha1_set_key(&hmac_, kKeySize, keys + kKeySize);
  std::memcpy(preamble_.data() + kAesSaltSize, keys + 2 * kKeySize, kAesCheckSize);
  keystreamUsed_ = keystream_.size();
}

void EntryEncryptor::RefillKeystream() {
  FillKeystream(aes_, keystream_, counter_);
  keystreamUsed_ = 0;
}

void EntryEncryptor::Encrypt(unsigned char* data, size_t size) {
  unsigned char* const start = data;
  const size_t total = size;
  while (size > 0) {
    if (keystreamUsed_ == keystream_.size()) RefillKeystream();
    const size_t part = std::min(size, keystream_.size() - keystreamUsed_);
    memxor(data, keystream_.data() + keystreamUsed_, part);
    keystreamUsed_ += part;
    data += part;
    size -= part;
  }
  hmac_sha1_update(&hmac_, total, start);
}

std::array<unsigned char, kAesCodeSize> EntryEncryptor::Finish() {
  std::array<unsigned char, kAesCodeSize> code{};
  hmac_sha1_digest(&hmac_, code.size(), code.data());
  return code;
}

EntryDecryptor::EntryDecryptor(std::string_view password, const unsigned char* preamble) {
  unsigned char keys[2 * kKeySize + kAesCheckSize];
  pbkdf2_hmac_sha1(password.size(), reinterpret_cast<const uint8_t*>(password.data()), kRounds,
                   kAesSaltSize, preamble, sizeof keys, keys);
  aes256_set_encrypt_key(&aes_, keys);
  hmac_sha1_set_key(&hmac_, kKeySize, keys + kKeySize);
  passwordMatches_ = std::memcmp(keys + 2 * kKeySize, preamble + kAesSaltSize, kAesCheckSize) == 0;
  keystreamUsed_ = keystream_.size();
}

void EntryDecryptor::RefillKeystream() {
  FillKeystream(aes_, keystream_, counter_);
  keystreamUsed_ = 0;
}

void EntryDecryptor::Decrypt(unsigned char* data, size_t size) {
  hmac_sha1_update(&hmac_, size, data);
  while (size > 0) {
    if (keystreamUsed_ == keystream_.size()) RefillKeystream();
    const size_t part = std::min(size, keystream_.size() - keystreamUsed_);
    memxor(data, keystream_.data() + keystreamUsed_, part);
    keystreamUsed_ += part;
    data += part;
    size -= part;
  }
}

bool EntryDecryptor::Authentic(const unsigned char* code) {
  unsigned char expected[kAesCodeSize];
  hmac_sha1_digest(&hmac_, sizeof expected, expected);
  return std::memcmp(expected, code, sizeof expected) == 0;
}

} // namespace corvane::cvbzip
