#include "platform/text.h"

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

struct CaseCase {
  const char* a;
  const char* b;
  bool equal;
};

TEST(TextTest, CompareNoCaseFoldsEveryScript) {
  const CaseCase cases[] = {
      {"Software", "SOFTWARE", true},
      {"Identities", "identitieS", true},
      {"Éléments", "éLÉMENTS", true}, // Latin-1 letters
      {"ΣΊΣΥΦΟΣ", "σίσυφος", true},   // Greek, final sigma included
      {"ПОЧТА", "почта", true},       // Cyrillic
      {"straße", "STRASSE", false},   // simple folding only, as Windows does
      {"a", "b", false},
      {"ab", "a", false},
      {"\xff\xfe", "\xff\xfe", true}, // bytes that are not UTF-8 compare as themselves
      {"\xff", "\xfe", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
  }
}

TEST(TextTest, OrderingPutsPrefixFirstAndIgnoresCase) {
  EXPECT_LT(CompareNoCase("a", "ab"), 0);
  EXPECT_LT(CompareNoCase("AB", "ab2"), 0);
  EXPECT_LT(CompareNoCase("a[", "a_"), 0);
  EXPECT_GT(CompareNoCase("Zeta", "alpha"), 0);
  EXPECT_GT(CompareNoCase("été", "zèbre"), 0); // code point order, as Wine sorts
}

TEST(TextTest, Utf16RoundTripsEverything) {
  const std::string samples[] = {"plain", "C:\\users\\bob", "Grüße €", "😀 emoji",
                                 std::string("bad \xff byte", 10)};
  for (const auto& s : samples) {
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
  }
  EXPECT_EQ(Utf8ToUtf16("😀"), std::u16string({0xD83D, 0xDE00}));
}

} // namespace
} // namespace corvane::platform
