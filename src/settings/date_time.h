#pragma once

// The program's date-time values: a double whose integer part counts days since
// 30 December 1899 and whose fraction is the time of day, in local time. The settings
// keep them in the registry as the 8 bytes of the double (REG_BINARY), which is how the
// schedule and the agent exchange their dates.
//
// Before day 0 the integer part still names the day and the fraction, taken without its
// sign, the time of day: -1.25 is 29 December 1899 at 06:00. So a value is not a plain
// count of days there, and arithmetic across day 0 goes through the calendar helpers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::settings {

struct CalendarDateTime {
  int year = 1899;
  int month = 12; // 1 to 12
  int day = 30;   // 1 to the length of the month
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  bool operator==(const CalendarDateTime&) const = default;
};

// The value of a calendar moment. Fields out of range are not checked.
double EncodeDateTime(const CalendarDateTime& moment);
// The calendar moment of a value, to the nearest millisecond.
CalendarDateTime DecodeDateTime(double value);

// The current moment in the local time zone.
double NowDateTime();

// The whole day of a value (its time set to 00:00), and its time of day alone (day 0).
double DatePart(double value);
double TimePart(double value);

// The same moment `months` calendar months later (earlier when negative); a day past the
// end of the target month becomes its last day, and the time of day is kept.
double AddMonths(double value, int months);

// The 8 bytes of the double as the registry keeps them (little-endian IEEE 754), and
// back; nothing when the data has another length.
std::string DateTimeToBytes(double value);
std::optional<double> DateTimeFromBytes(std::string_view bytes);

} // namespace corvane::settings
