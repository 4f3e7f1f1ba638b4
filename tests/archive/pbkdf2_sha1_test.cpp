// The archiver's key derivation for AES entries: the form that runs four hash chains side
// by side must give exactly what a plain PBKDF2-HMAC-SHA1 gives, for every password
// length (a key longer than a hash block is hashed first), salt length (the first round's
// message may take two blocks) and output length (a partial last block, more than four
// blocks), or archives would not open with the right password.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/cvbzip/pbkdf2_sha1.h"

namespace corvane::cvbzip {
namespace {

std::string Hex(const std::vector<unsigned char>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::vector<unsigned char> Derive(const std::string& password, const std::string& salt,
                                  unsigned rounds, size_t size) {
  std::vector<unsigned char> out(size);
  DerivePbkdf2Sha1(password, reinterpret_cast<const unsigned char*>(salt.data()), salt.size(),
                   rounds, out.data(), out.size());
  return out;
}

TEST(Pbkdf2Sha1Test, GivesThePublishedVectors) {
  // The test vectors published with PBKDF2-HMAC-SHA1.
  EXPECT_EQ(Hex(Derive("password", "salt", 1, 20)), "0c60c80f961f0e71f3a9b524af6012062fe037a6");
  EXPECT_EQ(Hex(Derive("password", "salt", 2, 20)), "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
  EXPECT_EQ(Hex(Derive("password", "salt", 4096, 20)), "4b007901b765489abead49d926f721d065a429c1");
  EXPECT_EQ(
      Hex(Derive("passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25)),
      "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
  EXPECT_EQ(Hex(Derive(std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16)),
            "56fa6aa75548099dcc37d7f03425e0c3");
}

TEST(Pbkdf2Sha1Test, MatchesNettleForEveryShapeOfInput) {
  struct Case {
    size_t passwordSize;
    size_t saltSize;
    unsigned rounds;
    size_t outputSize;
  };
  const Case cases[] = {
      {0, 16, 1000, 66},  // an empty password
      {12, 16, 1000, 66}, // WinZip AES-256: two keys and the check
      {64, 16, 3, 34},    // a password of exactly one hash block
      {65, 16, 3, 66},    // one byte longer: hashed to 20 bytes first
      {300, 16, 2, 20},   // much longer
      {8, 0, 5, 1},       // no salt, one byte out
      {8, 51, 5, 40},     // salt, block number and padding fill one block exactly
      {8, 52, 5, 40},     //   one byte more: the padding goes on to a second block
      {8, 130, 2, 40},    // a salt of three blocks
      {8, 16, 7, 81},     // one byte past four output blocks: a second set of chains
      {8, 16, 2, 200},    // ten output blocks
  };
  for (const Case& c : cases) {
    std::string password(c.passwordSize, '\0');
    for (size_t i = 0; i < password.size(); ++i)
      password[i] = static_cast<char>(0x20 + (i * 37) % 200); // also bytes above 0x7f
    std::vector<unsigned char> salt(c.saltSize);
    for (size_t i = 0; i < salt.size(); ++i)
      salt[i] = static_cast<unsigned char>(i * 13 + 5);
    std::vector<unsigned char> fast(c.outputSize), reference(c.outputSize);
    DerivePbkdf2Sha1(password, salt.data(), salt.size(), c.rounds, fast.data(), fast.size());
    DerivePbkdf2Sha1Portably(password, salt.data(), salt.size(), c.rounds, reference.data(),
                             reference.size());
    EXPECT_EQ(Hex(fast), Hex(reference)) << "password " << c.passwordSize << ", salt " << c.saltSize
                                         << ", rounds " << c.rounds << ", output " << c.outputSize;
  }
}

} // namespace
} // namespace corvane::cvbzip
