/*
 * Checks what a Schedule writes to the registry of a temporary prefix and what it reads back. The
 * save tests call ScheduleMyBackup and then look at the raw values, among them LastBackupDate,
 * which must lie one interval before the chosen start. The selection tests store tick lists
 * through WriteTicks and load them against the entries a client lists now. The fixture is built
 * afresh for each test, so no ticks pass from one to the next.
 */
#include "settings/schedule.h"

#include <gtest/gtest.h>

#include "settings/date_time.h"
#include "support/hive_builder.h"
#include "support/temp_folder.h"

namespace corvane::settings {
namespace {

using platform::RegistryValue;

// One save: start is the day and time chosen, last the moment expected in LastBackupDate. The
// period picks the unit, which the rows show as 0 for hours, 1 for days, 2 for weeks and 3 for
// months.
struct BackCase {
  const char* name;
  int32_t period;
  int32_t interval;
  CalendarDateTime start;
  CalendarDateTime last;
};

void PrintTo(const BackCase& c, std::ostream* os) {
  *os << c.name;
}

// Month steps keep the day where they can and otherwise take the last day of the shorter month: 31
// March less one month is 29 February in 2024 and 28 February in 2023. The interval of 370000
// counts as 99 months, or 8 years and 3 months, which leads from January 2024 to October 2015.
const BackCase kBackCases[] = {
    {"Days", 1, 2, {2024, 3, 10, 9, 30}, {2024, 3, 8, 9, 30}},
    {"MonthsLeapYear", 3, 1, {2024, 3, 31, 8, 0}, {2024, 2, 29, 8, 0}},
    {"Months", 3, 1, {2023, 3, 31, 8, 0}, {2023, 2, 28, 8, 0}},
    {"MonthsAcrossYear", 3, 2, {2024, 1, 15, 8, 0}, {2023, 11, 15, 8, 0}},
    // An interval beyond the schedule's range moves back by the longest it allows.
    {"MonthsOutOfRange", 3, 370000, {2024, 1, 15, 8, 0}, {2015, 10, 15, 8, 0}},
    {"Hours", 0, 3, {2024, 3, 10, 1, 0}, {2024, 3, 9, 22, 0}},
    {"Weeks", 2, 2, {2024, 3, 10, 7, 45}, {2024, 2, 25, 7, 45}},
};

// The members build on one another in the order declared: folder, path, prefix, registry,
// schedule. Moving one above what it uses would read an object not yet constructed.
class ScheduleTest : public ::testing::Test {
protected:
  ScheduleTest() { std::filesystem::create_directories(root_); }

  platform::RegistryKey SettingsKey() {
    return registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane");
  }
  // A failed save fails the test, but the assertion only leaves this helper; the calling test runs
  // on.
  void WriteTicks(int32_t code, const TickList& identity, const TickList& items) {
    ScheduleSelection selection{identity, items, true};
    ASSERT_TRUE(schedule_.SaveScheduleSelection(code, selection).ok());
  }

  testing::TempFolder temp_;
  std::filesystem::path root_ = temp_.path() / "prefix";
  platform::Prefix prefix_{root_};
  platform::Registry registry_{prefix_, testing::IsolatedRegistryOptions(temp_.path())};
  Schedule schedule_{registry_};
};

class ScheduleBackTest : public ScheduleTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(ScheduleBackTest, SaveMovesTheStartBackOneInterval) {
  const BackCase& c = GetParam();
  Settings settings;
  // The day field keeps some time of its own and the time field some day: only the day of
  // the one and the time of the other count.
  CalendarDateTime day = c.start;
  // No case starts at 17:00, so an hour taken from the day field would show.
  day.hour = 17;
  settings.BackupDate = EncodeDateTime(day);
  settings.BackupTime = EncodeDateTime({2001, 1, 1, c.start.hour, c.start.minute});
  settings.BackupPeriod = c.period;
  settings.BackupInterval = c.interval;
  ASSERT_TRUE(schedule_.ScheduleMyBackup(settings, {}, 0, {}).ok());

  auto stored = ReadDateTime(SettingsKey(), "LastBackupDate");
  ASSERT_TRUE(stored.ok() && stored->has_value());
  EXPECT_EQ(DecodeDateTime(**stored), c.last);
}

INSTANTIATE_TEST_SUITE_P(Units, ScheduleBackTest, ::testing::ValuesIn(kBackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A name from an earlier save is planted under the current client's Identity first; the exact name
// list at the end shows that the save removed it.
TEST_F(ScheduleTest, SaveWritesEveryNodeAndTheCurrentClient) {
  ASSERT_TRUE(SettingsKey().Subkey("AutoBackup\\7\\Identity").SetDword("Old", 1).ok());
  Settings settings;
  const ScheduleSelection current{{{"Main", true}, {"Work", false}}, {{"Mail", true}}, true};
  ASSERT_TRUE(
      schedule_.ScheduleMyBackup(settings, {{0, false}, {1, true}, {7, false}}, 7, current).ok());

  for (const auto& [code, selected] : {std::pair{0, 0u}, {1, 1u}, {7, 0u}}) {
    auto value = schedule_.ClientKey(code).ReadDword("Selected");
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(*value, std::optional<uint32_t>(selected)) << code;
  }
  auto identities = schedule_.ClientKey(7).Subkey("Identity").ValueNames();
  ASSERT_TRUE(identities.ok());
  EXPECT_EQ(*identities, (std::vector<std::string>{"Main", "Work"}));
}

// Showing a node is not a pure read: node 3 has no Selected value, so ShowNode answers false and
// stores 0. Node 4 already holds 1 and is reported as ticked.
TEST_F(ScheduleTest, ShowingANodeWritesSelectedWhenMissing) {
  auto shown = schedule_.ShowNode(3);
  ASSERT_TRUE(shown.ok());
  EXPECT_FALSE(*shown);
  EXPECT_EQ(*schedule_.ClientKey(3).ReadDword("Selected"), std::optional<uint32_t>(0));

  ASSERT_TRUE(schedule_.ClientKey(4).SetDword("Selected", 1).ok());
  EXPECT_TRUE(*schedule_.ShowNode(4));
}

// Entries a client gives by name: the id is the caption, in every language.
std::vector<ListedEntry> Named(const std::vector<std::string>& captions) {
  std::vector<ListedEntry> entries;
  for (const std::string& caption : captions)
    entries.push_back({caption, caption, {caption}});
  return entries;
}

// WriteTicks gets no ids here, so names alone decide: "main identity" ticks Main Identity, but
// "address book" does not tick Address Book. The result follows the entries listed now, in their
// order and spelling: Gone is dropped, and an entry without a stored tick comes back unticked.
TEST_F(ScheduleTest, LoadMatchesIdentitiesWithoutCaseAndItemsExactly) {
  WriteTicks(2, {{"main identity", true}, {"Gone", true}},
             {{"address book", true}, {"Mail", true}});
  auto loaded = schedule_.LoadScheduleSelection(2, Named({"Main Identity", "Other"}),
                                                Named({"Address Book", "Mail", "Rules"}), true);
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  EXPECT_EQ(loaded->Identity,
            (TickList{{"Main Identity", true, "Main Identity"}, {"Other", false, "Other"}}));
  EXPECT_EQ(loaded->Items, (TickList{{"Address Book", false, "Address Book"},
                                     {"Mail", true, "Mail"},
                                     {"Rules", false, "Rules"}}));
}

// The last argument turns the item list off. The stored unticked Mail is then overridden, and
// Rules, which was not stored, is ticked too.
TEST_F(ScheduleTest, DisabledItemListIsAllTicked) {
  WriteTicks(2, {}, {{"Mail", false}});
  auto loaded = schedule_.LoadScheduleSelection(2, {}, Named({"Mail", "Rules"}), false);
  ASSERT_TRUE(loaded.ok());
  EXPECT_FALSE(loaded->itemsEnabled);
  EXPECT_EQ(loaded->Items, (TickList{{"Mail", true, "Mail"}, {"Rules", true, "Rules"}}));
}

// The flags keep the form older versions read and write; the ids lie beside them, and a
// list saved in one language loads in another through them.
TEST_F(ScheduleTest, SavedIdsLieBesideTheFlagsAndCarryTicksAcrossLanguages) {
  WriteTicks(3, {{"Hauptidentität", true, "Message57"}},
             {{"Kontoeinstellungen", false, "Message58"}, {"Adressbuch", true, "Message62"}});
  auto flags = schedule_.ClientKey(3).Subkey("Items").Values();
  ASSERT_TRUE(flags.ok());
  ASSERT_EQ(flags->size(), 2u);
  EXPECT_EQ((*flags)[0].name, "Adressbuch");
  EXPECT_EQ((*flags)[0].value, RegistryValue::Dword(1));
  EXPECT_EQ(*schedule_.ClientKey(3).Subkey("ItemIds").ReadString("Adressbuch"),
            std::optional<std::string>("Message62"));

  // No caption here equals a stored one, so a tick can only arrive through its id: Message62 was
  // stored ticked as Adressbuch and comes back as Address Book.
  const std::vector<ListedEntry> identities = {{"Main Identity", "Message57", {"Main Identity"}}};
  const std::vector<ListedEntry> items = {{"Accounts Settings", "Message58", {}},
                                          {"Address Book", "Message62", {}}};
  auto loaded = schedule_.LoadScheduleSelection(3, identities, items, true);
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  EXPECT_EQ(loaded->Identity, (TickList{{"Main Identity", true, "Message57"}}));
  EXPECT_EQ(loaded->Items, (TickList{{"Accounts Settings", false, "Message58"},
                                     {"Address Book", true, "Message62"}}));
}

TEST_F(ScheduleTest, SaveSelectionReplacesTheStoredLists) {
  WriteTicks(5, {{"A", true}, {"B", true}}, {{"X", true}});
  WriteTicks(5, {{"C", false}}, {});
  auto identities = schedule_.ClientKey(5).Subkey("Identity").Values();
  ASSERT_TRUE(identities.ok());
  ASSERT_EQ(identities->size(), 1u);
  EXPECT_EQ((*identities)[0].name, "C");
  EXPECT_EQ((*identities)[0].value, RegistryValue::Dword(0));
  // An empty list still leaves its key in place; a failed check counts as missing.
  EXPECT_TRUE(schedule_.ClientKey(5).Subkey("Items").Exists().value_or(false));
}

} // namespace
} // namespace corvane::settings
