/*
 * Checks the conversion between calendar moments and day-count doubles, where day 0 is 30 December
 * 1899 and the fraction is the time of day. The tables cover both sides of day 0, since negative
 * values do not behave like plain subtraction. Month arithmetic and the eight-byte registry form
 * are checked on the same values.
 */
#include "settings/date_time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane::settings {
namespace {

std::string Describe(const CalendarDateTime& m) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", m.year, m.month, m.day,
                m.hour, m.minute, m.second, m.millisecond);
  return text;
}

TEST(DateTimeTest, CalendarMomentsAndValuesRoundTrip) {
  const struct {
    CalendarDateTime moment;
    double value;
  } cases[] = {
      {{1899, 12, 30}, 0.0},
      {{1899, 12, 31, 12}, 1.5},
      {{1900, 1, 1}, 2.0},
      // Before day 0 the day counts down and the time of day is still added as a fraction.
      {{1899, 12, 29, 6}, -1.25},
      {{1899, 12, 29, 18}, -1.75},
      {{1899, 12, 28}, -2.0},
      {{1970, 1, 1}, 25569.0},
      {{2000, 3, 1, 6}, 36586.25},
      {{2024, 2, 29, 12}, 45351.5},
      {{2024, 3, 10, 9, 30}, 45361.0 + 9.5 / 24},
      {{2100, 3, 1}, 73110.0}, // 2100 is no leap year
      {{2024, 12, 31, 23, 59, 59, 999}, 45657.0 + 86399.999 / 86400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.moment));
    // The tolerance is in days: 1e-9 of a day is about 0.09 milliseconds, well below the
    // millisecond that decoding rounds to.
    EXPECT_NEAR(EncodeDateTime(c.moment), c.value, 1e-9);
    EXPECT_EQ(Describe(DecodeDateTime(c.value)), Describe(c.moment));
  }
}

TEST(DateTimeTest, DecodingRoundsToTheMillisecondAcrossMidnight) {
  // A hair before midnight is midnight of the next day, on both sides of day 0.
  EXPECT_EQ(DecodeDateTime(45351.0 - 1e-10), (CalendarDateTime{2024, 2, 29}));
  // This is day -1 with a time just short of 24 hours. Rounding carries it into the next calendar
  // day, which is day 0 and not day -2.
  EXPECT_EQ(DecodeDateTime(-1.9999999999), (CalendarDateTime{1899, 12, 30}));
  EXPECT_EQ(DecodeDateTime(EncodeDateTime({2024, 2, 29, 8, 15, 30, 250})),
            (CalendarDateTime{2024, 2, 29, 8, 15, 30, 250}));
}

TEST(DateTimeTest, DayAndTimeParts) {
  EXPECT_DOUBLE_EQ(DatePart(45361.75), 45361.0);
  EXPECT_DOUBLE_EQ(TimePart(45361.75), 0.75);
  // The day part is cut towards zero and the time part has no sign: -1.25 is day -1 at 06:00.
  EXPECT_DOUBLE_EQ(DatePart(-1.25), -1.0);
  EXPECT_DOUBLE_EQ(TimePart(-1.25), 0.25);
}

TEST(DateTimeTest, AddingMonthsClampsTheDayAndKeepsTheTime) {
  const struct {
    CalendarDateTime from;
    int months;
    CalendarDateTime to;
  } cases[] = {
      {{2024, 3, 31, 8}, -1, {2024, 2, 29, 8}},
      {{2023, 3, 31, 8}, -1, {2023, 2, 28, 8}},
      {{2024, 1, 15, 23, 59}, -1, {2023, 12, 15, 23, 59}},
      {{2024, 1, 31}, 13, {2025, 2, 28}},
      {{2024, 5, 10, 9, 30}, -24, {2022, 5, 10, 9, 30}},
      {{1900, 1, 31, 6}, -1, {1899, 12, 31, 6}},
      {{1899, 12, 29, 6}, 2, {1900, 2, 28, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.from) + " + " + std::to_string(c.months));
    // The day is clamped to the target month: 31 January 2024 plus 13 months is 28 February 2025.
    EXPECT_EQ(Describe(DecodeDateTime(AddMonths(EncodeDateTime(c.from), c.months))),
              Describe(c.to));
  }
}

TEST(DateTimeTest, RegistryBytesAreTheLittleEndianDouble) {
  // The length is given because the text starts with zero bytes, which would otherwise end it at
  // once.
  EXPECT_EQ(DateTimeToBytes(1.0), std::string("\0\0\0\0\0\0\xf0\x3f", 8));
  EXPECT_EQ(DateTimeToBytes(-2.5), std::string("\0\0\0\0\0\0\x04\xc0", 8));
  for (double value : {0.0, 45361.395833333336, -1.25, 2958465.99999}) {
    EXPECT_EQ(DateTimeFromBytes(DateTimeToBytes(value)), value);
  }
  EXPECT_EQ(DateTimeFromBytes(std::string(4, '\0')), std::nullopt);
  EXPECT_EQ(DateTimeFromBytes(std::string(9, '\0')), std::nullopt);
}

} // namespace
} // namespace corvane::settings
