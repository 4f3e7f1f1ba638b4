/*
 * Tests when a schedule counts as due and where its last-run moment moves to. A table of calendar
 * dates covers each unit around its exact boundary, a sweep over extreme intervals and damaged
 * dates checks that one due moment cannot fire twice, and a last test takes the month count by
 * itself. Dates are written as calendar values and encoded just before the call.
 */
#include "agent/due_check.h"

#include <gtest/gtest.h>

#include <limits>

#include "settings/date_time.h"

namespace corvane::agent {
namespace {

using settings::CalendarDateTime;
using settings::DecodeDateTime;
using settings::EncodeDateTime;

// One row of the table. The period is 0 for hours, 1 for days, 2 for weeks and 3 for months, as
// the row names show; another number is never due. Rows that are not due leave nextLast empty, and
// it is not compared for them.
struct DueCase {
  const char* name;
  int32_t period;
  int32_t interval;
  CalendarDateTime last;
  CalendarDateTime now;
  bool due;
  CalendarDateTime nextLast; // when due
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DueCase. Without it a failure would print the row's raw bytes.
void PrintTo(const DueCase& c, std::ostream* os) {
  *os << c.name;
}

// 2024 is a leap year, 2023 is not; 4 March 2024 is a Monday.
const DueCase kCases[] = {
    {"DaysOneSecondEarly", 1, 2, {2024, 3, 1, 9, 30}, {2024, 3, 3, 9, 29, 59}, false, {}},
    {"DaysOnTheMoment", 1, 2, {2024, 3, 1, 9, 30}, {2024, 3, 3, 9, 30}, true, {2024, 3, 3, 9, 30}},
    {"DaysAfterBeingOff",
     1,
     2,
     {2024, 3, 1, 9, 30},
     {2024, 3, 8, 10, 0},
     true,
     {2024, 3, 7, 9, 30}},
    {"WeeksBeforeNextMonday", 2, 1, {2024, 3, 4, 8, 0}, {2024, 3, 11, 7, 59, 59}, false, {}},
    {"WeeksOnNextMonday", 2, 1, {2024, 3, 4, 8, 0}, {2024, 3, 11, 8, 0}, true, {2024, 3, 11, 8, 0}},
    {"WeeksAfterBeingOff",
     2,
     2,
     {2024, 3, 4, 8, 0},
     {2024, 4, 20, 8, 0},
     true,
     {2024, 4, 15, 8, 0}},
    {"MonthsClampedLeap",
     3,
     1,
     {2024, 1, 31, 8, 0},
     {2024, 2, 29, 8, 0},
     true,
     {2024, 2, 29, 8, 0}},
    {"MonthsClampedLeapEarly", 3, 1, {2024, 1, 31, 8, 0}, {2024, 2, 29, 7, 59, 59}, false, {}},
    {"MonthsClamped", 3, 1, {2023, 1, 31, 8, 0}, {2023, 2, 28, 8, 0}, true, {2023, 2, 28, 8, 0}},
    {"MonthsTwoNotYet", 3, 2, {2024, 1, 15, 8, 0}, {2024, 3, 15, 7, 0}, false, {}},
    {"MonthsAfterBeingOff",
     3,
     2,
     {2024, 1, 15, 8, 0},
     {2024, 8, 1, 0, 0},
     true,
     {2024, 7, 15, 8, 0}},
    {"MonthsAcrossYear",
     3,
     1,
     {2023, 12, 31, 23, 0},
     {2024, 1, 31, 23, 0},
     true,
     {2024, 1, 31, 23, 0}},
    // Three "hours" of 0.041667 days are 10800.0864 seconds.
    {"HoursPlainThreeHours", 0, 3, {2024, 3, 10, 1, 0}, {2024, 3, 10, 4, 0}, false, {}},
    {"HoursJustAfter",
     0,
     3,
     {2024, 3, 10, 1, 0},
     {2024, 3, 10, 4, 0, 0, 87},
     true,
     {2024, 3, 10, 4, 0, 0, 86}},
    {"HoursAfterBeingOff",
     0,
     1,
     {2024, 3, 10, 1, 0},
     {2024, 3, 10, 6, 30},
     true,
     {2024, 3, 10, 6, 0, 0, 144}},
    {"IntervalZeroCountsAsOne",
     1,
     0,
     {2024, 3, 1, 9, 30},
     {2024, 3, 2, 9, 30},
     true,
     {2024, 3, 2, 9, 30}},
    // An interval outside 1 to 99, written by hand or damaged, counts as the nearest end.
    {"MonthsFarOutOfRangeNotDueNextDay", 3, 370000, {2024, 1, 15, 8}, {2024, 1, 16, 8}, false, {}},
    {"MonthsFarOutOfRangeDueAfterNinetyNine",
     3,
     370000,
     {2024, 1, 15, 8},
     {2032, 4, 15, 8},
     true,
     {2032, 4, 15, 8}},
    {"DaysOutOfRangeNotDueBeforeNinetyNine", 1, 100, {2024, 1, 1}, {2024, 4, 8}, false, {}},
    {"DaysOutOfRangeDueAfterNinetyNine", 1, 100, {2024, 1, 1}, {2024, 4, 9}, true, {2024, 4, 9}},
    {"NegativeCountsAsOne",
     1,
     -5,
     {2024, 3, 1, 9, 30},
     {2024, 3, 2, 9, 30},
     true,
     {2024, 3, 2, 9, 30}},
    {"UnknownUnitNeverDue", 4, 1, {2020, 1, 1}, {2024, 3, 1}, false, {}},
    {"LastInTheFuture", 1, 1, {2024, 3, 5}, {2024, 3, 1}, false, {}},
};

class DueCheckTest : public ::testing::TestWithParam<DueCase> {};

// The new last run is the latest whole step that is not after now, not now itself. In
// DaysAfterBeingOff, steps of two days from 1 March 9:30 reach 3, 5 and 7 March; 9 March is past
// now, 8 March 10:00, so 7 March 9:30 is stored and the time of day is kept.
TEST_P(DueCheckTest, FollowsTheSchedule) {
  const DueCase& c = GetParam();
  const DueCheck check =
      CheckDue(EncodeDateTime(c.last), c.period, c.interval, EncodeDateTime(c.now));
  EXPECT_EQ(check.due, c.due);
  if (c.due && check.due) {
    // Compared as calendar fields, because the encoded doubles can differ in their last bits for
    // the same moment.
    EXPECT_EQ(DecodeDateTime(check.nextLast), c.nextLast);
  }
}

// The row names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Dates, DueCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the stored values, a due check moves the schedule past the moment it started a
// backup for, so the next tick with the same clock starts nothing.
TEST(DueCheckTest, OneDueMomentStartsOneBackup) {
  const double last = EncodeDateTime({2024, 1, 15, 8});
  for (const int32_t period : {0, 1, 2, 3}) {
    // The integer limits are here because multiplying or adding them before they are brought into
    // 1 to 99 would overflow.
    for (const int32_t interval : {std::numeric_limits<int32_t>::min(), -1, 0, 1, 99, 100, 370000,
                                   std::numeric_limits<int32_t>::max()}) {
      // An hour of 1/24 day is just short of the 0.041667 used for hourly schedules, so the first
      // clock is due for no combination. 4000 days is beyond even 99 months, so the last is due
      // for all of them.
      for (const double now : {last + 1.0 / 24, last + 40, last + 4000}) {
        const DueCheck first = CheckDue(last, period, interval, now);
        if (!first.due) continue;
        EXPECT_GT(first.nextLast, last) << period << " " << interval;
        // Same clock, new last run: if the step had been too short, this would be due again and
        // each tick would start another backup.
        EXPECT_FALSE(CheckDue(first.nextLast, period, interval, now).due)
            << period << " " << interval << " " << now;
      }
    }
  }
  // A stored moment that is no date is never due, rather than due at every tick.
  for (const double damaged : {std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::infinity(), -1e300, 1e300}) {
    // NaN makes every comparison false, and 1e300 days fit no integer type, so neither may reach
    // the arithmetic as an ordinary date.
    for (const int32_t period : {0, 1, 2, 3})
      EXPECT_FALSE(CheckDue(damaged, period, 1, last).due) << damaged << " " << period;
  }
}

// 31 January to 29 February is a full month because the day is clamped to the shorter month, but
// only once the time of day is reached: 8:00 counts 1, 7:00 counts 0.
TEST(WholeMonthsBetweenTest, CountsCalendarMonthsWithClamping) {
  EXPECT_EQ(WholeMonthsBetween(EncodeDateTime({2024, 1, 31, 8}), EncodeDateTime({2024, 2, 29, 8})),
            1);
  EXPECT_EQ(WholeMonthsBetween(EncodeDateTime({2024, 1, 31, 8}), EncodeDateTime({2024, 2, 29, 7})),
            0);
  EXPECT_EQ(WholeMonthsBetween(EncodeDateTime({2024, 1, 15}), EncodeDateTime({2025, 1, 14})), 11);
  EXPECT_EQ(WholeMonthsBetween(EncodeDateTime({2024, 1, 15}), EncodeDateTime({2025, 1, 15})), 12);
}

} // namespace
} // namespace corvane::agent
