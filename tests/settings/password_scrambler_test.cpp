#include "settings/password_scrambler.h"

#include <gtest/gtest.h>

#include <random>

namespace corvane::settings {
namespace {

// The pad count a text holds: the byte before the mask, unmasked.
std::size_t PadCountOf(const std::string& text) {
  const auto byte = [&](std::size_t i) { return std::stoi(text.substr(2 * i, 2), nullptr, 16); };
  const std::size_t count = text.size() / 2;
  return static_cast<std::size_t>((byte(count - 2) - byte(count - 1) + 256) % 256);
}

TEST(PasswordScramblerTest, KnownTextsUnscramble) {
  // Worked by hand from the form: "A" with start shift 05, pads 00 00, mask 01; "AB" with
  // start shift 10, pads AA BB, mask F0 (the second byte shifted by 10 + 7).
  EXPECT_EQ(PasswordScrambler::Unscramble("06470601010301").value_or("?"), "A");
  EXPECT_EQ(PasswordScrambler::Unscramble("F64149009AABF2F0").value_or("?"), "AB");
  EXPECT_EQ(PasswordScrambler::Unscramble("f64149009aabf2f0").value_or("?"), "AB");
  EXPECT_EQ(PasswordScrambler::Unscramble("").value_or("?"), "");
}

TEST(PasswordScramblerTest, FollowsTheLengthRuleAndComesBack) {
  PasswordScrambler scrambler(20240310);
  std::mt19937 pick(7);
  std::vector<std::string> passwords = {"a", "hunter22", std::string(50, '~'), "pässwört",
                                        std::string(50, '\xff')};
  // Every first byte, so that every pad count the modulus allows turns up.
  for (int first = 1; first < 256; ++first) {
    std::string password(1 + pick() % 50, 'x');
    password[0] = static_cast<char>(first);
    passwords.push_back(password);
  }
  for (const std::string& password : passwords) {
    SCOPED_TRACE(password);
    const std::string text = scrambler.Scramble(password).value_or("?");
    ASSERT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos) << text;
    ASSERT_EQ(text.size() % 2, 0u);
    const std::size_t padCount = PadCountOf(text);
    const std::size_t fromFirst =
        static_cast<unsigned char>(password[0]) % PasswordScrambler::kPadModulus;
    EXPECT_GE(padCount, fromFirst);
    EXPECT_LE(padCount, fromFirst + PasswordScrambler::kPadAddendRange);
    EXPECT_EQ(text.size(), 2 * (password.size() + padCount + 4));
    EXPECT_EQ(PasswordScrambler::Unscramble(text).value_or("?"), password);
  }
}

TEST(PasswordScramblerTest, ScramblesDifferentlyEachTime) {
  PasswordScrambler scrambler;
  const std::string first = scrambler.Scramble("hunter22").value_or("?");
  const std::string second = scrambler.Scramble("hunter22").value_or("?");
  EXPECT_NE(first, second);
  EXPECT_EQ(PasswordScrambler::Unscramble(first).value_or("?"), "hunter22");
  EXPECT_EQ(PasswordScrambler::Unscramble(second).value_or("?"), "hunter22");
  // Two scramblers made at once do not repeat each other either.
  EXPECT_NE(PasswordScrambler().Scramble("hunter22").value_or("?"),
            PasswordScrambler().Scramble("hunter22").value_or("?"));
  EXPECT_EQ(scrambler.Scramble("").value_or("?"), "");
}

TEST(PasswordScramblerTest, RefusesWhatTheFormCannotHold) {
  PasswordScrambler scrambler(1);
  // Fifty four-byte characters fit; one byte more does not.
  const std::string longest(PasswordScrambler::kMaxPasswordBytes, 'p');
  EXPECT_EQ(PasswordScrambler::Unscramble(scrambler.Scramble(longest).value_or("?")).value_or("?"),
            longest);
  EXPECT_FALSE(scrambler.Scramble(longest + "p").ok());

  for (const char* text : {"0", "XYZW", "0647060101030", "06470601", "07470601010301",
                           "06470601010601", "0647 601010301"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(PasswordScrambler::Unscramble(text).ok());
  }
}

} // namespace
} // namespace corvane::settings
