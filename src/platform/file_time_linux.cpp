/*
 * Converts between Unix times, system_clock time points and tick counts, and turns a tick count
 * into a local date-time double. FromTimePoint splits its input into seconds and nanoseconds and
 * leaves the arithmetic and the clamping to FromUnix. ToTimePoint and ToLocalDateTime both begin
 * by subtracting kUnixEpochTicks again. The functions share no state.
 */
#include "platform/file_time.h"

#include <time.h>

#include <chrono>

namespace corvane::platform {
namespace {

// Days from 1 January 1970 to the given civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year)},
                                         std::chrono::month{month}, std::chrono::day{day}};
  return std::chrono::sys_days{date}.time_since_epoch().count();
}

// 30 December 1899, day 0 of the program's date-time values.
constexpr int64_t kDateTimeEpochDays = -25569;

} // namespace

FileTime FileTime::FromUnix(int64_t seconds, int64_t nanoseconds) {
  // What is less than a full tick is dropped: 1 s and 250 ns give 10000002 ticks after 1970.
  const int64_t ticks = seconds * kTicksPerSecond + nanoseconds / 100 + kUnixEpochTicks;
  return FileTime{ticks < 0 ? 0 : static_cast<uint64_t>(ticks)};
}

FileTime FileTime::FromTimePoint(std::chrono::system_clock::time_point time) {
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  int64_t seconds = nanoseconds / 1000000000;
  int64_t rest = nanoseconds % 1000000000;
  // Division truncates toward zero, so a time before 1970 leaves a negative rest. Borrowing a
  // second makes it positive: -500000000 ns becomes second -1 with rest 500000000.
  if (rest < 0) {
    rest += 1000000000;
    --seconds;
  }
  return FromUnix(seconds, rest);
}

std::chrono::system_clock::time_point FileTime::ToTimePoint() const {
  const int64_t sinceUnix = static_cast<int64_t>(ticks) - kUnixEpochTicks;
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(sinceUnix * 100)));
}

double ToLocalDateTime(FileTime time) {
  const int64_t sinceUnix = static_cast<int64_t>(time.ticks) - FileTime::kUnixEpochTicks;
  int64_t seconds = sinceUnix / FileTime::kTicksPerSecond;
  int64_t fraction = sinceUnix % FileTime::kTicksPerSecond;
  // localtime_r takes whole seconds, so the fraction must count forward from them, also before
  // 1970.
  if (fraction < 0) {
    fraction += FileTime::kTicksPerSecond;
    --seconds;
  }
  const auto unixSeconds = static_cast<time_t>(seconds);
  tm local{};
  if (::localtime_r(&unixSeconds, &local) == nullptr) return 0.0;
  // tm counts years from 1900 and months from 0. Subtracting the negative epoch adds 25569: 2
  // January 1970, 06:00 local time, is day 1 and gives 25570.25.
  const int64_t days = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                     static_cast<unsigned>(local.tm_mday)) -
                       kDateTimeEpochDays;
  const double secondOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                             static_cast<double>(fraction) / FileTime::kTicksPerSecond;
  return static_cast<double>(days) + secondOfDay / 86400.0;
}

} // namespace corvane::platform
