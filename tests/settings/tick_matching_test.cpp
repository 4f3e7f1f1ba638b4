/*
 * Checks how MatchTicks pairs stored ticks with the entries of a shown list. Each row of the case
 * table holds a stored list, a name rule and the pairing expected, and the parameterized test runs
 * once for each row. All rows are matched against the same five items, so the order of that list
 * gives every expected vector its meaning. The result is read in both directions, from entry to
 * tick and back.
 */
#include "settings/tick_matching.h"

#include <gtest/gtest.h>

namespace corvane::settings {
namespace {

// Eudora's items as the English language lists them, with their German captions.
const std::vector<ListedEntry> kEudoraItems = {
    {"Accounts Settings", "Message58", {"Accounts Settings", "Kontoeinstellungen"}},
    {"Mail Folders", "Message59", {"Mail Folders", "E-Mail-Ordner"}},
    {"Filters", "Message66", {"Filters", "Filter"}},
    {"Signatures", "Message63", {"Signatures", "Signaturen"}},
    {"Address Book", "Message62", {"Address Book", "Adressbuch"}},
};

struct MatchCase {
  // Also the suffix of the GoogleTest test name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  TickList stored;
  NameRule rule;
  // By listed entry: the stored position, -1 for none.
  std::vector<int> storedOfListed;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// MatchCase.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.name;
}

// Positions count from 0. In the first row, {1, -1, -1, -1, 0} pairs Accounts Settings with the
// second stored tick and Address Book with the first.
const MatchCase kMatchCases[] = {
    {"OlderFormInAnotherLanguage",
     {{"Adressbuch", true}, {"Kontoeinstellungen", false}},
     NameRule::kExact,
     {1, -1, -1, -1, 0}},
    {"IdOverCaption",
     // The id says the tick was saved for the address book, whatever its caption says.
     {{"Filters", true, "Message62"}, {"Filter", false, "Message66"}},
     NameRule::kExact,
     {-1, -1, 1, -1, 0}},
    {"CaptionInForceOverOtherLanguages",
     {{"Filter", false}, {"Filters", true}},
     NameRule::kExact,
     {-1, -1, 1, -1, -1}},
    {"ItemsCompareLetterCase",
     {{"address book", true}, {"adressbuch", true}},
     NameRule::kExact,
     {-1, -1, -1, -1, -1}},
    {"IdentitiesDoNot", {{"address book", true}}, NameRule::kNoCase, {-1, -1, -1, -1, 0}},
    {"UnknownNamesMatchNothing",
     {{"Scripts", true, "Message67"}, {"Skripte", true}},
     NameRule::kExact,
     {-1, -1, -1, -1, -1}},
    {"OneTickPerEntry",
     {{"Address Book", true}, {"Adressbuch", false}},
     NameRule::kExact,
     {-1, -1, -1, -1, 0}},
};

class MatchTicksTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTicksTest, FindsEachStoredTickItsEntry) {
  const MatchCase& c = GetParam();
  const TickMatch match = MatchTicks(c.stored, kEudoraItems, c.rule);
  // These stop the test on a wrong size, because the loop below indexes both vectors.
  ASSERT_EQ(match.storedOfListed.size(), kEudoraItems.size());
  ASSERT_EQ(match.listedOfStored.size(), c.stored.size());
  for (std::size_t e = 0; e < kEudoraItems.size(); ++e) {
    // The -1 is turned into nullopt before the cast, which would otherwise make it a huge
    // position.
    const std::optional<std::size_t> expected =
        c.storedOfListed[e] < 0
            ? std::nullopt
            : std::optional<std::size_t>(static_cast<std::size_t>(c.storedOfListed[e]));
    EXPECT_EQ(match.storedOfListed[e], expected) << kEudoraItems[e].Caption;
    if (expected) {
      EXPECT_EQ(match.listedOfStored[*expected], std::optional<std::size_t>(e));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchTicksTest, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane::settings
