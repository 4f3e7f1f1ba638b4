/*
 * Converts between calendar fields and a double that counts days from 30 December 1899, with the
 * time of day as its fraction. Before day 0 the fraction still counts forward from midnight, so
 * -1.25 is 06:00 on 29 December 1899 and plain arithmetic on such values goes wrong. Encoding and
 * decoding therefore pass through a signed count of milliseconds, and AddMonths works on the
 * decoded fields. The last two functions turn a value into eight bytes and back.
 */
#include "settings/date_time.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>

#include "platform/file_time.h"

namespace corvane::settings {
namespace {

constexpr int64_t kMillisecondsPerDay = 86400000;
// Day 0 of the values, 30 December 1899, counted from 1 January 1970.
constexpr int64_t kEpochFromUnixDays = -25569;

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // A day past the end of a valid month runs on into the next: 31 April counts as 1 May.
  const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year)},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  return std::chrono::sys_days{date}.time_since_epoch().count();
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  year = static_cast<int>(date.year());
  month = static_cast<int>(static_cast<unsigned>(date.month()));
  day = static_cast<int>(static_cast<unsigned>(date.day()));
}

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// A value as milliseconds on a straight time line from day 0 (negative before it), which
// undoes the signed-day reading of values before day 0.
int64_t ToTimeLine(double value) {
  const double day = std::trunc(value);
  const double fraction = std::fabs(value - day);
  // For -1.25 this is (-1 + 0.25) days, or -64800000. Rounding to whole milliseconds absorbs the
  // error of the binary fraction.
  return std::llround((day + fraction) * kMillisecondsPerDay);
}

double FromTimeLine(int64_t milliseconds) {
  int64_t day = milliseconds / kMillisecondsPerDay;
  int64_t rest = milliseconds % kMillisecondsPerDay;
  // Division truncates toward zero, so a negative rest borrows a day: -64800000 gives day 0 and
  // rest -64800000, corrected to day -1 and rest 21600000. Subtracting that quarter day below
  // yields -1.25 again.
  if (rest < 0) {
    rest += kMillisecondsPerDay;
    --day;
  }
  const double time = static_cast<double>(rest) / kMillisecondsPerDay;
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

} // namespace

double EncodeDateTime(const CalendarDateTime& moment) {
  // The constant is negative, so subtracting it adds 25569 days: 1 January 1970 becomes 25569.
  const int64_t day = DaysFromCivil(moment.year, moment.month, moment.day) - kEpochFromUnixDays;
  const int64_t milliseconds =
      ((static_cast<int64_t>(moment.hour) * 60 + moment.minute) * 60 + moment.second) * 1000 +
      moment.millisecond;
  return FromTimeLine(day * kMillisecondsPerDay + milliseconds);
}

CalendarDateTime DecodeDateTime(double value) {
  // Rounding comes before the split into fields, so a value just short of midnight carries into
  // the next day instead of giving a second of 60.
  const int64_t line = ToTimeLine(value);
  int64_t day = line / kMillisecondsPerDay;
  int64_t rest = line % kMillisecondsPerDay;
  if (rest < 0) {
    rest += kMillisecondsPerDay;
    --day;
  }
  CalendarDateTime moment;
  CivilFromDays(day + kEpochFromUnixDays, moment.year, moment.month, moment.day);
  moment.millisecond = static_cast<int>(rest % 1000);
  rest /= 1000;
  moment.second = static_cast<int>(rest % 60);
  rest /= 60;
  moment.minute = static_cast<int>(rest % 60);
  moment.hour = static_cast<int>(rest / 60);
  return moment;
}

double NowDateTime() {
  return platform::ToLocalDateTime(
      platform::FileTime::FromTimePoint(std::chrono::system_clock::now()));
}

double DatePart(double value) {
  return std::trunc(value);
}

double TimePart(double value) {
  return std::fabs(value - std::trunc(value));
}

double AddMonths(double value, int months) {
  CalendarDateTime moment = DecodeDateTime(value);
  // Months are counted from January of year 0: November 2023 plus 3 gives 24289, which is year
  // 2024, remainder 1, so February.
  const int64_t monthIndex = static_cast<int64_t>(moment.year) * 12 + (moment.month - 1) + months;
  // Rounds down for negative counts too, which keeps the month below within 1 to 12.
  moment.year = static_cast<int>(monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12);
  moment.month = static_cast<int>(monthIndex - static_cast<int64_t>(moment.year) * 12) + 1;
  // Without this limit, 31 January plus one month would run on into March. The cut day is not
  // restored by going back.
  moment.day = std::min(moment.day, DaysInMonth(moment.year, moment.month));
  return EncodeDateTime(moment);
}

std::string DateTimeToBytes(double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  std::string bytes(8, '\0');
  // Shifting puts the lowest byte first whatever the host's byte order.
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
  return bytes;
}

std::optional<double> DateTimeFromBytes(std::string_view bytes) {
  if (bytes.size() != 8) return std::nullopt;
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i)
    bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
  return std::bit_cast<double>(bits);
}

} // namespace corvane::settings
