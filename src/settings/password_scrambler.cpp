#include "settings/password_scrambler.h"

#include <chrono>
#include <vector>

namespace corvane::settings {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

platform::Error NotScrambled() {
  return platform::MakeError("The stored password is not in the scrambled form");
}

} // namespace

// The clock alone would give two scramblers made in the same tick the same stream, and
// so the same text for the same password; the system's random source keeps them apart.
PasswordScrambler::PasswordScrambler()
    : PasswordScrambler(
          static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
          (static_cast<uint64_t>(std::random_device{}()) << 32)) {}

PasswordScrambler::PasswordScrambler(uint64_t seed) : random_(seed) {}

uint8_t PasswordScrambler::RandomByte() {
  return static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 254)(random_));
}

platform::Result<std::string> PasswordScrambler::Scramble(std::string_view password) {
  if (password.empty()) return std::string();
  if (password.size() > kMaxPasswordBytes) {
    return platform::MakeError("The password is too long to be stored");
  }
  const std::size_t length = password.size();
  const uint8_t shift = RandomByte();
  const std::size_t padCount =
      static_cast<unsigned char>(password.front()) % kPadModulus +
      static_cast<std::size_t>(std::uniform_int_distribution<int>(0, kPadAddendRange)(random_));

  std::vector<uint8_t> buffer(length + padCount + 4);
  uint8_t running = shift;
  for (std::size_t i = 0; i < length; ++i) {
    buffer[1 + i] = static_cast<uint8_t>(static_cast<unsigned char>(password[i]) + running);
    running = static_cast<uint8_t>(running + kShiftStep);
  }
  buffer[length + 1] = shift;
  for (std::size_t i = 0; i < padCount; ++i)
    buffer[length + 2 + i] = RandomByte();
  buffer[length + padCount + 2] = static_cast<uint8_t>(padCount);
  buffer[0] = static_cast<uint8_t>(length + padCount + 2);
  const uint8_t mask = RandomByte();
  for (std::size_t i = 0; i + 1 < buffer.size(); ++i) {
    buffer[i] = static_cast<uint8_t>(buffer[i] + mask);
  }
  buffer.back() = mask;

  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(buffer.size() * 2);
  for (uint8_t byte : buffer) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

platform::Result<std::string> PasswordScrambler::Unscramble(std::string_view text) {
  if (text.empty()) return std::string();
  if (text.size() % 2 != 0) return NotScrambled();
  std::vector<uint8_t> buffer(text.size() / 2);
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return NotScrambled();
    buffer[i] = static_cast<uint8_t>(high << 4 | low);
  }
  // The shortest text holds one password byte and no padding.
  const std::size_t count = buffer.size();
  if (count < 5) return NotScrambled();
  const uint8_t mask = buffer.back();
  for (std::size_t i = 0; i + 1 < count; ++i)
    buffer[i] = static_cast<uint8_t>(buffer[i] - mask);

  // The length byte and the pad count must describe exactly the bytes that are there;
  // otherwise the text is not ours and its "password" would be noise.
  const std::size_t padCount = buffer[count - 2];
  if (buffer[0] != count - 2 || padCount + 5 > count) return NotScrambled();
  const std::size_t length = buffer[0] - padCount - 2;
  uint8_t running = buffer[length + 1];
  std::string password(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    password[i] = static_cast<char>(static_cast<uint8_t>(buffer[1 + i] - running));
    running = static_cast<uint8_t>(running + kShiftStep);
  }
  return password;
}

} // namespace corvane::settings
