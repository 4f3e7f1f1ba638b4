// The table of the captions every language gives the items and identities the program
// words, by which archives and schedules written in another language are read.

#include "clients/item_captions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace corvane::clients {
namespace {

using Texts = std::map<std::string, std::string, std::less<>>;

// German in force, and the language files German, English and one that lacks every key.
class ThreeLanguages final : public archive::MessageSource {
public:
  std::string Text(std::string_view key) const override { return Of(german_, key); }
  std::vector<std::string> TextsInEveryLanguage(std::string_view key) const override {
    return {Text(key), Of(german_, key), Of(english_, key), "ERROR"};
  }

private:
  static std::string Of(const Texts& texts, std::string_view key) {
    const auto found = texts.find(key);
    return found == texts.end() ? "ERROR" : found->second;
  }
  Texts german_{{"Message57", "Hauptidentität"},
                {"Message62", "Adressbuch"},
                {"MessageIETU", "Eingegebene Adressen"}};
  Texts english_{{"Message57", "Main Identity"},
                 {"Message62", "Address Book"},
                 {"Message63", "Signatures"},
                 {"MessageIETU", "Typed Addresses"}};
};

TEST(CaptionTableTest, GivesEachKeyItsCaptionsInEveryLanguageOnce) {
  const CaptionTable table = CaptionTable::Read(ThreeLanguages());
  using Captions = std::vector<std::string>;
  struct Case {
    const char* key;
    Captions captions;
  };
  const Case cases[] = {
      // The language in force first, each caption once, and no "ERROR" of a language
      // that lacks the key.
      {"Message62", {"Adressbuch", "Address Book"}},
      {"Message57", {"Hauptidentität", "Main Identity"}}, // an identity's key too
      {"Message63", {"Signatures"}},
      {"Message58", {}},
      // An account's own name is no key, whatever it is called.
      {"Alice", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const auto captions = table.Captions(c.key);
    EXPECT_EQ(Captions(captions.begin(), captions.end()), c.captions) << c.key;
  }
}

TEST(CaptionTableTest, SpellsAnItemByItsEnglishNameAndEveryCaptionOfItsKey) {
  const CaptionTable table = CaptionTable::Read(ThreeLanguages());
  using Spellings = std::vector<std::string>;
  EXPECT_EQ(table.Spellings("Address Book"), (Spellings{"Address Book", "Adressbuch"}));
  // The favorites' short archive name stands for the typed addresses.
  EXPECT_EQ(table.Spellings("TypedUrl"),
            (Spellings{"TypedUrl", "Eingegebene Adressen", "Typed Addresses"}));
  EXPECT_EQ(table.Spellings("Accounts Settings"), (Spellings{"Accounts Settings"}));
  EXPECT_EQ(table.Spellings("Work mail"), (Spellings{"Work mail"}));
}

} // namespace
} // namespace corvane::clients
