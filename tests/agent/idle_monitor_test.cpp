/*
 * Tests IdleMonitor against a real hive file in a temporary folder, with the clock, the program
 * start and the message boxes replaced by the fixture's own. A test writes a schedule, makes a
 * monitor and calls Check, or OnTimer where the waiting ticks matter. It then compares the
 * returned outcome with the recorded starts, the boxes shown and the last run read back from the
 * registry. The monitor's callbacks read now_ and startCode_ at each call, so a test can change
 * them between checks on the same monitor.
 */
#include "agent/idle_monitor.h"

#include <gtest/gtest.h>

#include <fstream>

#include "settings/date_time.h"
#include "settings/setting_values.h"
#include "support/fake_wine_server.h"
#include "support/hive_builder.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

namespace corvane::agent {
namespace {

using platform::Hive;
using platform::MessageRequest;
using platform::RegistryValue;
using settings::CalendarDateTime;
using settings::DecodeDateTime;
using settings::EncodeDateTime;
using Outcome = IdleMonitor::Outcome;

RegistryValue DateTimeValue(const CalendarDateTime& moment) {
  return RegistryValue::Binary(settings::DateTimeToBytes(EncodeDateTime(moment)));
}

struct Start {
  std::filesystem::path program;
  std::string parameters;
};

class IdleMonitorTest : public ::testing::Test {
protected:
  // Replaces the user hive with one that holds just these values, so it can be called again within
  // a test to begin afresh. The prefix folder is created first because the hive is written inside
  // it.
  void WriteSchedule(int32_t period, int32_t interval, const CalendarDateTime& last) {
    std::filesystem::create_directories(root_);
    testing::WriteHive(prefix_, Hive::kUser,
                       {{"Software\\Corvane",
                         {{"LastBackupDate", DateTimeValue(last)},
                          {"BackupTime", DateTimeValue({1899, 12, 30, 9, 30})},
                          {"BackupPeriod", RegistryValue::Dword(period)},
                          {"BackupInterval", RegistryValue::Dword(interval)}}}});
  }
  platform::RegistryKey SettingsKey() {
    return registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane");
  }
  // Uses EXPECT because the ASSERT macros return without a value and so do not compile here. When
  // nothing is stored, the test is marked failed and a default date is returned, which avoids
  // reading an empty optional.
  CalendarDateTime StoredLast() {
    auto stored = settings::ReadDateTime(SettingsKey(), "LastBackupDate");
    EXPECT_TRUE(stored.ok() && stored->has_value());
    return stored.ok() && stored->has_value() ? DecodeDateTime(**stored) : CalendarDateTime{};
  }
  IdleMonitor MakeMonitor(ErrorRepeat repeat = ErrorRepeat::kOncePerFailure) {
    return MakeMonitor(prompts_, repeat);
  }
  // The monitor's callbacks capture the fixture, and the prompts are passed by reference, so a
  // local prompts object has to be declared before the monitor that uses it.
  IdleMonitor MakeMonitor(platform::Prompts& prompts, ErrorRepeat repeat,
                          const archive::MessageSource* messages = nullptr) {
    return IdleMonitor(
        registry_, platform::ProgramFiles(programFolder_), prompts, repeat,
        [this] { return EncodeDateTime(now_); },
        [this](const std::filesystem::path& program, std::string_view parameters) {
          // The parameters arrive as a view, so they are copied into a string that can still be
          // read after the call.
          starts_.push_back({program, std::string(parameters)});
          // A code of 32 or more stands for a successful start, as with ShellExecute; a lower one
          // carries an error text.
          return platform::StartOutcome{startCode_, 4242, startCode_ >= 32 ? "" : "no such file"};
        },
        messages);
  }
  std::vector<std::string> ShownTexts() const { return ShownTexts(prompts_); }
  // Checks each box's caption and icon on the way. std::get throws if something other than a
  // message was asked, so an unexpected password prompt fails the test.
  static std::vector<std::string> ShownTexts(const testing::ScriptedPrompts& prompts) {
    std::vector<std::string> texts;
    for (const auto& asked : prompts.Asked()) {
      const auto& message = std::get<MessageRequest>(asked);
      EXPECT_EQ(message.caption, "Error!");
      EXPECT_EQ(message.icon, platform::MessageIcon::kError);
      texts.push_back(message.text);
    }
    return texts;
  }

  // The order of these members matters: the paths and options are built from temp_, and registry_
  // from prefix_ and options_. Destruction runs backwards, so the folder outlives everything that
  // uses it.
  testing::TempFolder temp_;
  std::filesystem::path root_ = temp_.path() / "prefix";
  std::filesystem::path programFolder_ = temp_.path() / "program";
  platform::Prefix prefix_{root_};
  platform::RegistryOptions options_ = testing::IsolatedRegistryOptions(temp_.path());
  platform::Registry registry_{prefix_, options_};
  testing::ScriptedPrompts prompts_;
  // The default clock. Tests that do not set it choose their last run to be due or not due at this
  // moment.
  CalendarDateTime now_{2024, 3, 3, 9, 30};
  int startCode_ = platform::kStartSucceeded;
  std::vector<Start> starts_;
};

TEST_F(IdleMonitorTest, WaitsTwelveTicksThenChecksAtEveryTick) {
  // Two days from 2 March 9:30 is 4 March, a day after now_, so the ticks that do check find
  // nothing due and start nothing.
  WriteSchedule(1, 2, {2024, 3, 2, 9, 30});
  IdleMonitor monitor = MakeMonitor();
  for (int tick = 0; tick < 12; ++tick)
    EXPECT_EQ(monitor.OnTimer(), Outcome::kWaiting);
  EXPECT_EQ(monitor.OnTimer(), Outcome::kNotDue);
  EXPECT_EQ(monitor.OnTimer(), Outcome::kNotDue);
  // The counter stops at 12 although OnTimer has been called 14 times; it measures only the
  // waiting at the beginning.
  EXPECT_EQ(monitor.ticks(), 12);
}

// Every row is due, so unlike DueCase it needs no flag, and nextLast is always compared.
struct MonitorCase {
  const char* name;
  int32_t period;
  int32_t interval;
  CalendarDateTime last;
  CalendarDateTime now;
  CalendarDateTime nextLast;
};

void PrintTo(const MonitorCase& c, std::ostream* os) {
  *os << c.name;
}

// In MonthsOutOfRange, 99 months are 8 years and 3 months, which takes 15 October 2015 to 15
// January 2024. The next step would lie far beyond now, so that is the date stored.
const MonitorCase kMonitorCases[] = {
    {"Days", 1, 2, {2024, 3, 1, 9, 30}, {2024, 3, 3, 9, 30}, {2024, 3, 3, 9, 30}},
    {"DaysOffSeveralIntervals",
     1,
     2,
     {2024, 3, 1, 9, 30},
     {2024, 3, 8, 10, 0},
     {2024, 3, 7, 9, 30}},
    {"Weeks", 2, 1, {2024, 3, 4, 8, 0}, {2024, 3, 11, 8, 0}, {2024, 3, 11, 8, 0}},
    {"MonthsEndOfMonth", 3, 1, {2023, 1, 31, 8, 0}, {2023, 2, 28, 8, 0}, {2023, 2, 28, 8, 0}},
    {"Hours", 0, 3, {2024, 3, 10, 1, 0}, {2024, 3, 10, 4, 0, 1}, {2024, 3, 10, 4, 0, 0, 86}},
    // A month interval far beyond the schedule's range counts as its longest, 99 months.
    {"MonthsOutOfRange",
     3,
     370000,
     {2015, 10, 15, 8, 0},
     {2024, 3, 3, 9, 30},
     {2024, 1, 15, 8, 0}},
};

class IdleMonitorDueTest : public IdleMonitorTest,
                           public ::testing::WithParamInterface<MonitorCase> {};

TEST_P(IdleMonitorDueTest, StartsMainProgramOnceAndMovesScheduleOn) {
  const MonitorCase& c = GetParam();
  WriteSchedule(c.period, c.interval, c.last);
  now_ = c.now;
  IdleMonitor monitor = MakeMonitor();

  EXPECT_EQ(monitor.Check(), Outcome::kStarted);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].program, programFolder_ / "corvane");
  EXPECT_EQ(starts_[0].parameters, "\"/auto\"");
  EXPECT_EQ(StoredLast(), c.nextLast);

  // The clock has not moved. The second check is quiet only because the monitor sees the last run
  // it has just written.
  EXPECT_EQ(monitor.Check(), Outcome::kNotDue);
  EXPECT_EQ(starts_.size(), 1u);
  EXPECT_TRUE(prompts_.Asked().empty());
}

INSTANTIATE_TEST_SUITE_P(Schedules, IdleMonitorDueTest, ::testing::ValuesIn(kMonitorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdleMonitorTest, FailedStartShowsTheUnitsBoxAndKeepsTheSchedule) {
  // The hourly schedule has a text of its own; days, weeks and months share one.
  const std::pair<int32_t, std::string_view> units[] = {
      {0, kHourlyStartFailed}, {1, kStartFailed}, {2, kStartFailed}, {3, kStartFailed}};
  for (const auto& [period, text] : units) {
    SCOPED_TRACE(period);
    // From 1 January to 3 March is longer than one hour, day, week or month, so the schedule is
    // due for each unit.
    WriteSchedule(period, 1, {2024, 1, 1, 9, 30});
    startCode_ = platform::kStartFileNotFound;
    testing::ScriptedPrompts prompts;
    // One answer for each box expected: two failing checks show two boxes, and the later
    // successful check shows none.
    prompts.AnswerMessage(platform::MessageAnswer::kOk).AnswerMessage(platform::MessageAnswer::kOk);
    IdleMonitor monitor = MakeMonitor(prompts, ErrorRepeat::kEveryCheck);

    EXPECT_EQ(monitor.Check(), Outcome::kStartFailed);
    EXPECT_EQ(monitor.Check(), Outcome::kStartFailed);
    // A failed start must not use up the due moment; if the last run had moved on, the backup
    // would be skipped until the next interval.
    EXPECT_EQ(StoredLast(), (CalendarDateTime{2024, 1, 1, 9, 30}));
    const std::vector<std::string> shown = ShownTexts(prompts);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], text);

    // Once the main program is there again, the next check starts it.
    startCode_ = platform::kStartSucceeded;
    EXPECT_EQ(monitor.Check(), Outcome::kStarted);
    EXPECT_NE(StoredLast(), (CalendarDateTime{2024, 1, 1, 9, 30}));
  }
}

TEST_F(IdleMonitorTest, ErrorLinesComeOncePerFailure) {
  WriteSchedule(1, 1, {2024, 1, 1, 9, 30});
  startCode_ = platform::kStartFileNotFound;
  // A single answer for five failing checks, since the same failure is shown only the first time.
  prompts_.AnswerMessage(platform::MessageAnswer::kOk);
  IdleMonitor monitor = MakeMonitor(ErrorRepeat::kOncePerFailure);
  for (int check = 0; check < 5; ++check)
    EXPECT_EQ(monitor.Check(), Outcome::kStartFailed);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{std::string(kStartFailed)});
}

TEST_F(IdleMonitorTest, StopsWhenAScheduleValueIsMissing) {
  for (const char* name : {"LastBackupDate", "BackupTime", "BackupPeriod", "BackupInterval"}) {
    SCOPED_TRACE(name);
    WriteSchedule(1, 1, {2024, 1, 1, 9, 30});
    // Each round takes one value out of a complete schedule. No answer is scripted, because a
    // missing value stops the monitor without a box.
    ASSERT_TRUE(SettingsKey().DeleteValue(name).ok());
    IdleMonitor monitor = MakeMonitor();
    EXPECT_EQ(monitor.Check(), Outcome::kStopped);
    EXPECT_TRUE(monitor.stopped());
    EXPECT_TRUE(starts_.empty());
  }
}

TEST_F(IdleMonitorTest, ValueOfAnotherTypeIsReportedOnce) {
  WriteSchedule(1, 1, {2024, 1, 1, 9, 30});
  ASSERT_TRUE(SettingsKey().SetString("BackupInterval", "2").ok());
  prompts_.AnswerMessage(platform::MessageAnswer::kOk);
  IdleMonitor monitor = MakeMonitor();
  EXPECT_EQ(monitor.Check(), Outcome::kUnreadable);
  EXPECT_EQ(monitor.Check(), Outcome::kUnreadable);
  ASSERT_EQ(ShownTexts().size(), 1u);
  EXPECT_NE(ShownTexts()[0].find("BackupInterval"), std::string::npos);
  // A value of the wrong type is still present, so the monitor goes on checking, whereas a missing
  // one would have stopped it.
  EXPECT_FALSE(monitor.stopped());
}

// The last run has to be recorded for a start to count. If the program were started without that,
// the schedule would still be due at the next tick and start it again.
TEST_F(IdleMonitorTest, StartsNothingWhileTheScheduleCannotBeRecorded) {
  WriteSchedule(1, 1, {2024, 1, 1, 9, 30});
  IdleMonitor monitor = MakeMonitor();
  {
    testing::FakeWineServer wine(root_, options_);
    // Without the lock the registry could be written, and the checks below would not be testing a
    // refused write.
    ASSERT_TRUE(wine.locked());
    prompts_.AnswerMessage(platform::MessageAnswer::kOk);
    for (int check = 0; check < 3; ++check)
      EXPECT_EQ(monitor.Check(), Outcome::kNotRecorded);
    EXPECT_TRUE(starts_.empty());
    EXPECT_EQ(ShownTexts().size(), 1u);
  }
  // The fake server ended with the block above, so the same monitor can now record the run. 1
  // January to 3 March is exactly 62 daily steps, which makes the new last run equal to now_.
  EXPECT_EQ(monitor.Check(), Outcome::kStarted);
  EXPECT_EQ(starts_.size(), 1u);
  EXPECT_EQ(StoredLast(), (CalendarDateTime{2024, 3, 3, 9, 30}));
}

// Wine holding the hives is said in the language's words; a language file without the
// agent's keys still gives a sentence, in English.
TEST_F(IdleMonitorTest, WineHoldingTheHivesIsSaidInTheLanguage) {
  // Written before the fake server takes the hives.
  WriteSchedule(1, 1, {2024, 1, 1, 9, 30});
  const archive::MapMessageSource german(
      {{"MessageAgentDueNotStarted", "Nicht gestartet: "}, {"MessageWineRunning", "Wine läuft."}});
  const archive::MapMessageSource old(
      std::map<std::string, std::string, std::less<>>{{"MessageWineRunning", "Wine runs."}});
  testing::FakeWineServer wine(root_, options_);
  ASSERT_TRUE(wine.locked());
  const std::pair<const archive::MessageSource*, std::string> cases[] = {
      {&german, "Nicht gestartet: Wine läuft."},
      {&old, std::string(kDueNotStarted.english) + "Wine runs."}};
  // Each language gets its own monitor and prompts, because a monitor with kOncePerFailure would
  // stay silent for the second one.
  for (const auto& [messages, expected] : cases) {
    testing::ScriptedPrompts prompts;
    prompts.AnswerMessage(platform::MessageAnswer::kOk);
    IdleMonitor monitor = MakeMonitor(prompts, ErrorRepeat::kOncePerFailure, messages);
    EXPECT_EQ(monitor.Check(), Outcome::kNotRecorded);
    EXPECT_EQ(ShownTexts(prompts), std::vector<std::string>{expected});
  }
}

TEST_F(IdleMonitorTest, UnchangedHiveIsNotReadAgain) {
  WriteSchedule(1, 2, {2024, 3, 2, 9, 30});
  IdleMonitor monitor = MakeMonitor();
  ASSERT_EQ(monitor.Check(), Outcome::kNotDue);

  // Spoil the hive in place, keeping its inode, size and time: a check that parsed it
  // again would find no schedule.
  const std::filesystem::path hive = prefix_.HivePath(Hive::kUser);
  // Taken before the overwrite, which sets a new time of its own.
  const auto modified = std::filesystem::last_write_time(hive);
  const auto size = std::filesystem::file_size(hive);
  {
    // Opening for both reading and writing keeps the file's contents and length; out alone would
    // truncate it. The block closes the stream, so its last write is done before the time is put
    // back.
    std::fstream file(hive, std::ios::in | std::ios::out | std::ios::binary);
    file << std::string(size, 'x');
  }
  std::filesystem::last_write_time(hive, modified);
  ASSERT_EQ(std::filesystem::file_size(hive), size);
  EXPECT_EQ(monitor.Check(), Outcome::kNotDue);

  // A changed time is a changed file.
  std::filesystem::last_write_time(hive, modified + std::chrono::seconds(1));
  prompts_.AnswerMessage(platform::MessageAnswer::kOk);
  EXPECT_EQ(monitor.Check(), Outcome::kUnreadable);
}

} // namespace
} // namespace corvane::agent
