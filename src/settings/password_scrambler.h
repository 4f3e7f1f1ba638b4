#pragma once

// The reversible scrambled text form of a password that earlier settings kept in the
// "BackupPsw" value: upper-case hexadecimal byte pairs of a buffer that holds the length,
// the password with a running shift, random padding, the pad count and a mask byte. It
// hides a password from a glance, not from anyone who knows the form; the settings now
// keep the password protected (platform/secret_protection.h) and use this form only to
// read values written before.
//
// Buffer layout for a password of L bytes and P pad bytes (before masking):
//   [0] L+P+2  [1..L] bytes + running shift  [L+1] start shift  [L+2..L+P+1] padding
//   [L+P+2] P, and then every byte so far plus the mask byte B, with B itself last.
// The text is therefore 2 * (L + P + 4) characters long.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace corvane::settings {

class PasswordScrambler {
public:
  // The running shift grows by this much after each byte.
  static constexpr int kShiftStep = 7;
  // The pad count is the first byte modulo kPadModulus plus a random 0 to kPadAddendRange.
  static constexpr int kPadModulus = 9;
  static constexpr int kPadAddendRange = 4;
  // The longest password the form can hold: its length byte counts the password and the
  // padding together. Fifty characters of up to four UTF-8 bytes each fit.
  static constexpr std::size_t kMaxPasswordBytes = 200;

  // Seeded from the clock and the system's random source.
  PasswordScrambler();
  // A fixed seed, for repeatable results.
  explicit PasswordScrambler(uint64_t seed);

  // The scrambled text; the empty password gives the empty text. The same password gives
  // a different text on each call. A password longer than kMaxPasswordBytes is refused.
  platform::Result<std::string> Scramble(std::string_view password);

  // The password of a scrambled text; the empty text gives the empty password. A text
  // that cannot have come from Scramble (not hexadecimal, or lengths that do not add up)
  // is an error; other text unscrambles to meaningless bytes, since the form holds no
  // check.
  static platform::Result<std::string> Unscramble(std::string_view text);

private:
  // A byte from 0 to 254, as every random byte of the form is drawn.
  uint8_t RandomByte();

  std::mt19937_64 random_;
};

} // namespace corvane::settings
