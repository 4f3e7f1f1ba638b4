#include "platform/wildcard.h"

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

struct WildcardCase {
  const char* mask;
  const char* name;
  bool matches;
};

TEST(WildcardTest, MatchesNamesAsListingsDo) {
  const WildcardCase cases[] = {
      {"*", "abc", true},
      {"*", ".hidden", true},
      {"*", "..", true},
      {"*.*", "noext", true}, // "*.*" also takes names without a dot
      {"*.*", "a.b.c", true},
      {"*.*", ".", true},
      {"*.txt", "a.txt", true},
      {"*.txt", "A.TXT", true},
      {"*.TXT", "notes.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "a.text", false},
      {"*.txt", "txt", false},
      {"*.txt", ".", false},
      {"*.dbx", "Inbox.DBX", true},
      {"*.htm", "page.html", false}, // no 8.3 alias is matched
      {"?", "a", true},
      {"?", "ab", false},
      {"??", "ab", true},
      {"???", "ab", false}, // "?" stands for exactly one character
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*.t?t", "x.txt", true},
      {"a.*", "a", true}, // what is left of the mask at the end may be dots and stars
      {"a.*", "a.b", true},
      {"a.*", "ab", false},
      {"abc.", "abc", true},
      {"*.", "abc", true},
      {"*.", "a.txt", true}, // Wine lists every name for "*."
      {"*a", "aXa", true},   // the star has to give back what it took
      {"*a*b", "xaybzb", true},
      {"*a*b", "xaybza", false},
      {"ab", "AB", true},
      {"ab", "abc", false},
      {"äpfel.*", "ÄPFEL", true}, // case folding beyond ASCII
      {"ÄRGER.TXT", "ärger.txt", true},
      {"*.ΣΟΦ", "x.σοφ", true},
      {"?pfel", "Äpfel", true}, // "?" is one character, not one byte
      {"????", "Äpfel", false},
      {"straße", "STRASSE", false}, // simple folding: one letter never becomes two
  };
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.mask, c.name), c.matches) << c.mask << " / " << c.name;
  }
}

TEST(WildcardTest, TellsMasksFromNames) {
  EXPECT_TRUE(HasWildcards("*.dbx"));
  EXPECT_TRUE(HasWildcards("a?c"));
  EXPECT_FALSE(HasWildcards("Inbox.dbx"));
}

} // namespace
} // namespace corvane::platform
